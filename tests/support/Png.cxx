/*
 * Encodes pixels as PNG bytes in memory through libpng. solidPng() and savePng() go through
 * imagePng(), which flattens an image into rows for encodePng(); there a libpng error, returned by
 * writeAll() as false, becomes an exception.
 */
#include "tests/support/Png.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

namespace zortest {

namespace {

void appendData(png_structp pp, png_bytep data, png_size_t length)
{
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(pp));
  out->insert(out->end(), data, data + length);
}

// Given a null flush function, libpng would fall back on its own, which treats the io pointer as a
// FILE*; here it is a vector.
void noFlush(png_structp) {}

// libpng long-jumps out of errors; the vector outlives the jump because it
// belongs to the caller.
bool writeAll(const PngLayout& layout, std::vector<uint8_t>* out)
{
  png_structp pp = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop ip = png_create_info_struct(pp);
  // Must precede the calls below: an error in one of them comes back here with a non-zero value.
  if (setjmp(png_jmpbuf(pp))) {
    png_destroy_write_struct(&pp, &ip);
    return false;
  }
  png_set_write_fn(pp, out, appendData, noFlush);
  png_set_IHDR(pp, ip, layout.width, layout.height, layout.bitDepth, layout.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color plte[256];
  png_byte trns[256];
  int trnsCount = 0;
  if (!layout.palette.empty()) {
    for (size_t i = 0; i < layout.palette.size() && i < 256; i++) {
      plte[i] = {layout.palette[i].r, layout.palette[i].g, layout.palette[i].b};
      trns[i] = layout.palette[i].a;
      // PNG takes palette entries beyond the tRNS chunk as opaque, so the count ends at the last
      // entry that is not. Alphas 255, 0, 255 give 2; a fully opaque palette gives 0 and no chunk.
      if (layout.palette[i].a != 255) trnsCount = static_cast<int>(i) + 1;
    }
    png_set_PLTE(pp, ip, plte, static_cast<int>(layout.palette.size()));
    if (trnsCount) png_set_tRNS(pp, ip, trns, trnsCount, nullptr);
  }
  png_write_info(pp, ip);
  // Each row must hold all the bytes that the width, depth and colour type call for, since libpng
  // gets only a pointer.
  for (const auto& row : layout.rows) png_write_row(pp, row.data());
  png_write_end(pp, ip);
  png_destroy_write_struct(&pp, &ip);
  return true;
}

} // namespace

std::vector<uint8_t> encodePng(const PngLayout& layout)
{
  std::vector<uint8_t> out;
  if (static_cast<int>(layout.rows.size()) != layout.height || !writeAll(layout, &out))
    throw std::runtime_error("cannot encode the PNG");
  return out;
}

std::vector<uint8_t> solidPng(int width, int height, Rgba colour)
{
  return imagePng(Image(width, height, colour));
}

void savePng(const Image& image, const std::string& path)
{
  // Encoding comes before fopen, so an image that cannot be encoded leaves an existing file as it
  // was.
  std::vector<uint8_t> data = imagePng(image);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

std::vector<uint8_t> imagePng(const Image& image)
{
  PngLayout layout;
  layout.width = image.width();
  layout.height = image.height();
  for (int y = 0; y < image.height(); y++) {
    std::vector<uint8_t> row;
    for (int x = 0; x < image.width(); x++) {
      const Rgba& p = image.at(x, y);
      // Four bytes a pixel, so the layout's default depth and colour type have to mean 8-bit RGBA.
      row.insert(row.end(), {p.r, p.g, p.b, p.a});
    }
    layout.rows.push_back(row);
  }
  return encodePng(layout);
}

} // namespace zortest
