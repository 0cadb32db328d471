#ifndef TESTS_SUPPORT_SUBRECTCOVER_H
#define TESTS_SUPPORT_SUBRECTCOVER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zortest {

struct Subrect {
  uint32_t pixel;
  int x, y, w, h;
};

// The most frequent value (the smallest on a tie); 0 for no pixels.
uint32_t mostFrequent(const std::vector<uint32_t>& pixels);

// Covers every pixel that differs from the background with single-coloured
// rectangles, greedily: each grows right, then down, over uncovered pixels
// of its colour. Shared by RRE and Hextile.
std::vector<Subrect> coverSubrects(const std::vector<uint32_t>& pixels, int width, int height,
                                   uint32_t background);

} // namespace zortest

#endif
