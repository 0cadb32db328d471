#include "tests/support/Image.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace zortest {

Image::Image(int width, int height, Rgba fill)
  : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill)
{
  if (width < 0 || height < 0)
    throw std::invalid_argument("negative image size");
}

Image Image::testPattern(int width, int height)
{
  Image img(width, height);
  static const Rgba blocks[4] = {{200, 30, 30, 255}, {30, 160, 60, 255},
                                 {40, 60, 220, 255}, {240, 220, 40, 255}};
  uint32_t seed = 0x9e3779b9;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      bool right = x >= width / 2, bottom = y >= height / 2;
      Rgba& p = img.at(x, y);
      if (!right && !bottom) {
        p.r = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
        p.g = static_cast<uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
        p.b = 128;
      } else if (right && !bottom) {
        bool dark = ((x / 2) + (y / 2)) % 2 == 0;
        p = dark ? Rgba{20, 20, 20, 255} : Rgba{235, 235, 235, 255};
      } else if (!right) {
        p = blocks[((x / 64) + (y / 64)) % 4];
      } else {
        seed = seed * 1664525u + 1013904223u;
        p.r = static_cast<uint8_t>(seed >> 24);
        p.g = static_cast<uint8_t>(seed >> 16);
        p.b = static_cast<uint8_t>(seed >> 8);
      }
    }
  }
  return img;
}

namespace {

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// Reads one PPM header number, skipping blanks and comments.
int readHeaderNumber(FILE* f)
{
  int c = fgetc(f);
  while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
    if (c == '#')
      while (c != '\n' && c != EOF)
        c = fgetc(f);
    c = fgetc(f);
  }
  int v = 0, digits = 0;
  while (c >= '0' && c <= '9' && digits < 6) {
    v = v * 10 + (c - '0');
    digits++;
    c = fgetc(f);
  }
  if (digits == 0 || digits == 6)
    throw std::runtime_error("bad PPM header");
  return v;
}

} // namespace

Image Image::loadPpm(const std::string& path)
{
  std::unique_ptr<FILE, FileCloser> f(fopen(path.c_str(), "rb"));
  if (!f)
    throw std::runtime_error("cannot open " + path);
  if (fgetc(f.get()) != 'P' || fgetc(f.get()) != '6')
    throw std::runtime_error(path + ": not a binary PPM file");
  int w = readHeaderNumber(f.get());
  int h = readHeaderNumber(f.get());
  int max = readHeaderNumber(f.get());
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || max != 255)
    throw std::runtime_error(path + ": unsupported PPM size or depth");
  Image img(w, h);
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int y = 0; y < h; y++) {
    if (fread(row.data(), 1, row.size(), f.get()) != row.size())
      throw std::runtime_error(path + ": PPM file is truncated");
    for (int x = 0; x < w; x++)
      img.at(x, y) = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255};
  }
  return img;
}

void Image::savePpm(const std::string& path) const
{
  std::unique_ptr<FILE, FileCloser> f(fopen(path.c_str(), "wb"));
  if (!f)
    throw std::runtime_error("cannot create " + path);
  fprintf(f.get(), "P6\n%d %d\n255\n", width_, height_);
  for (const Rgba& p : pixels_) {
    uint8_t rgb[3] = {p.r, p.g, p.b};
    fwrite(rgb, 1, 3, f.get());
  }
}

void Image::fill(const Rect& r, Rgba colour)
{
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, height_); y++)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, width_); x++)
      at(x, y) = colour;
}

void Image::copyRect(const Rect& dst, int srcX, int srcY)
{
  Image src = crop({srcX, srcY, dst.w, dst.h});
  for (int y = 0; y < dst.h; y++)
    for (int x = 0; x < dst.w; x++)
      if (dst.x + x >= 0 && dst.x + x < width_ && dst.y + y >= 0 && dst.y + y < height_)
        at(dst.x + x, dst.y + y) = src.at(x, y);
}

Image Image::crop(const Rect& r) const
{
  Image out(std::max(r.w, 0), std::max(r.h, 0));
  for (int y = 0; y < out.height_; y++)
    for (int x = 0; x < out.width_; x++) {
      int sx = r.x + x, sy = r.y + y;
      if (sx >= 0 && sx < width_ && sy >= 0 && sy < height_)
        out.at(x, y) = at(sx, sy);
    }
  return out;
}

bool Image::operator==(const Image& o) const
{
  return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_;
}

} // namespace zortest
