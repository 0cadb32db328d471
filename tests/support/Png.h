#ifndef TESTS_SUPPORT_PNG_H
#define TESTS_SUPPORT_PNG_H

#include "tests/support/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zortest {

// A PNG made with libpng from rows already packed as the colour type and
// bit depth want them (big-endian samples, indices packed from the high
// bits). A palette entry whose alpha is below 255 adds a transparency chunk.
struct PngLayout {
  int width = 0, height = 0;
  int colourType = 6;
  int bitDepth = 8;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<Rgba> palette;
};
std::vector<uint8_t> encodePng(const PngLayout& layout);
// An RGBA PNG of one colour.
std::vector<uint8_t> solidPng(int width, int height, Rgba colour);

// The picture as an RGBA PNG.
std::vector<uint8_t> imagePng(const Image& image);
// The picture as an RGBA PNG file, for looking at test output.
void savePng(const Image& image, const std::string& path);

} // namespace zortest

#endif
