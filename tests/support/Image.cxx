/*
 * Keeps a picture as rows of RGBA pixels, draws synthetic test pictures, and reads and writes
 * binary PPM files. The generators use fixed seeds and arithmetic on position, size and variant,
 * with no outside source of randomness, so the same arguments draw the same picture again. fill(),
 * crop() and copyRect() clip to the picture, whereas the generators' direct writes through at()
 * rely on their loop bounds.
 */
#include "tests/support/Image.h"

#include <algorithm>
#include <cmath>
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

namespace {

// Scrambles the bits so that neighbouring inputs give unrelated outputs. Unsigned overflow is part
// of it, and the same input always gives the same result.
uint32_t mix(uint32_t v)
{
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  return v ^ (v >> 16);
}

uint8_t clampChannel(int v)
{
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

// Each quarter has its own kind of content: text at the top left, flat boxes at the top right, a
// gradient at the bottom left and a grainy photo at the bottom right. The variant alters all four.
Image Image::desktop(int width, int height, int variant)
{
  Image image(width, height, {236, 236, 236, 255});
  int midX = width / 2, midY = height / 2;
  uint32_t seed = static_cast<uint32_t>(variant) * 7919u;
  // Text: lines of 7 x 12 glyph cells on white.
  image.fill({0, 0, midX, midY}, {255, 255, 255, 255});
  // The bounds admit only whole cells within the quarter, which keeps the at() calls below in
  // range. Lines are 16 apart for cells 12 high.
  for (int y = 8; y + 12 <= midY; y += 16)
    for (int x = 8; x + 7 <= midX - 8; x += 7) {
      // The seed is part of the hash, so another variant changes the text everywhere, not just in
      // places.
      uint32_t glyph = mix(static_cast<uint32_t>(x * 131 + y) + seed);
      if (glyph % 9 == 0)
        continue; // a space
      for (int gy = 2; gy < 11; gy++)
        for (int gx = 0; gx < 6; gx++)
          if (mix(glyph + static_cast<uint32_t>(gy * 8 + gx)) % 3 == 0)
            image.at(x + gx, y + gy) = {20, 20, 30, 255};
    }
  // Flat: window chrome (sized for 1920 x 1080 and scaled to the picture),
  // moved a little with each variant.
  int shift = (variant * 37) % 60;
  // Scales from 1920 x 1080 and then cuts the box to the top right quarter: at a width of 960, an
  // x of 440 becomes 220 to the right of the middle.
  auto box = [&](int x, int y, int w, int h, Rgba c) {
    x = x * width / 1920;
    y = y * height / 1080;
    w = w * width / 1920;
    h = h * height / 1080;
    image.fill({midX + x, y, std::min(w, width - midX - x), std::min(h, midY - y)}, c);
  };
  box(0, 0, 960, 30, {50, 80, 140, 255});
  box(20 + shift, 60, 400, 300, {250, 250, 250, 255});
  // What shift adds to the top it takes from the height, so before scaling the lower edge stays at
  // 480.
  box(440 + shift, 60 + shift, 480, 420 - shift, {200, 210, 220, 255});
  box(40, 400, 200, 40, {60, 160, 80, 255});
  // Gradient.
  for (int y = midY; y < height; y++)
    for (int x = 0; x < midX; x++)
      image.at(x, y) = {static_cast<uint8_t>((x * 255 / std::max(midX, 1) + variant * 29) & 255),
                        static_cast<uint8_t>((y - midY) * 255 / std::max(height - midY, 1)), 160, 255};
  // Photo-like: smooth shapes with grain.
  double phase = variant * 0.7;
  for (int y = midY; y < height; y++)
    for (int x = midX; x < width; x++) {
      // s lies between -2 and 2, so red runs from 0 to 240 before the grain.
      double s = std::sin(x * 0.013 + phase) * std::cos(y * 0.021) + std::sin((x + y) * 0.007);
      // The grain is -6 to 6 and the same for the three channels. It can push a dark value below
      // 0, hence the clamping.
      int grain = static_cast<int>(mix(static_cast<uint32_t>(y * width + x) + seed) % 13) - 6;
      image.at(x, y) = {clampChannel(static_cast<int>(120 + 60 * s) + grain),
                        clampChannel(static_cast<int>(100 + 50 * s) + grain),
                        clampChannel(static_cast<int>(80 + 40 * s) + grain), 255};
    }
  return image;
}

// Quarters again, each a different task for an encoder: a smooth gradient, a fine checkerboard,
// large flat blocks and noise.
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
        // The test avoids a division by zero for a picture one pixel wide. The scale spans the
        // full width, so this quarter stops about halfway: at a width of 100, x = 49 gives 126.
        p.r = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
        p.g = static_cast<uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
        p.b = 128;
      } else if (right && !bottom) {
        // Halving the coordinates makes the squares 2 x 2 pixels.
        bool dark = ((x / 2) + (y / 2)) % 2 == 0;
        p = dark ? Rgba{20, 20, 20, 255} : Rgba{235, 235, 235, 255};
      } else if (!right) {
        p = blocks[((x / 64) + (y / 64)) % 4];
      } else {
        // Advances once per pixel of this quarter, in row order. The bytes come from the top of
        // the seed because the low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        p.r = static_cast<uint8_t>(seed >> 24);
        p.g = static_cast<uint8_t>(seed >> 16);
        p.b = static_cast<uint8_t>(seed >> 8);
      }
    }
  }
  return img;
}

Image Image::textScreen(int width, int height)
{
  const Rgba background{0, 0, 120, 255}, ink{200, 200, 200, 255};
  Image img(width, height, background);
  const int cellW = 8, cellH = 16;
  // Forty glyphs of 6x10 strokes; a line of text is a run of them.
  auto glyphBit = [](int glyph, int gx, int gy) {
    // The same glyph number gives the same strokes wherever it stands, so the screen has repeated
    // shapes as real text does. The top three bits give 0 to 7, and the values below 3 set a
    // pixel, about three in eight.
    uint32_t h = static_cast<uint32_t>(glyph * 131 + gy * 7 + gx) * 2654435761u;
    return (h >> 29) < 3;
  };
  img.fill({cellW / 2, cellH / 2, width - cellW, 1}, ink);
  img.fill({cellW / 2, height - cellH / 2, width - cellW, 1}, ink);
  img.fill({cellW / 2, cellH / 2, 1, height - cellH}, ink);
  img.fill({width - cellW / 2, cellH / 2, 1, height - cellH}, ink);
  // Leaves room for the frame: 640 x 480 gives 76 columns and 28 rows. A very small picture gets
  // no text, as the loops do not run.
  int columns = width / cellW - 4, rows = height / cellH - 2;
  for (int row = 1; row < rows; row++) {
    // Line lengths vary between 30 and 74 unless the width cuts them: row 1 has 67 characters, row
    // 2 has 59.
    int length = std::min(columns, 30 + (row * 37) % 45);
    for (int column = 2; column < 2 + length; column++) {
      int glyph = (row * row * 7 + column * 13 + row * column) % 40;
      if (glyph % 7 == 6)
        continue; // a blank between words
      for (int gy = 0; gy < 10; gy++)
        for (int gx = 0; gx < 6; gx++)
          if (glyphBit(glyph, gx, gy))
            img.fill({column * cellW + 1 + gx, row * cellH + 3 + gy, 1, 1}, ink);
    }
  }
  return img;
}

Image Image::photo(int width, int height)
{
  Image img(width, height);
  uint32_t seed = 0x2545f491;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give a grain of -8 to 7, shared by the three channels of the pixel.
      int grain = static_cast<int>(seed >> 28) - 8;
      auto shade = [grain](double v) {
        return static_cast<uint8_t>(std::clamp(static_cast<int>(v) + grain, 0, 255));
      };
      double fx = x / 97.0, fy = y / 61.0;
      Rgba& p = img.at(x, y);
      p.r = shade(128 + 100 * std::sin(fx + 0.7 * fy));
      p.g = shade(128 + 90 * std::sin(0.6 * fx - fy + 1.3));
      p.b = shade(128 + 80 * std::cos(0.4 * fx + 0.9 * fy));
    }
  return img;
}

namespace {

// Lets unique_ptr close the file on every way out, including the exceptions; it is not called for
// a null pointer.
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
  // At most five digits are accepted. The sixth ends the loop and is reported as an error, which
  // also keeps v far from overflow.
  while (c >= '0' && c <= '9' && digits < 6) {
    v = v * 10 + (c - '0');
    digits++;
    // This also consumes the character that ends the number. After the last header number it is
    // the single blank before the pixels, so the next read starts at the first sample.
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
  // A maximum of 255 means one byte per sample, which the row buffer relies on, and the size
  // limits bound the allocation.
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

// Alpha is not stored, and loadPpm() sets it to 255, so only opaque pictures come back unchanged.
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

// Parts outside the picture are skipped: x = -5 with a width of 10 colours columns 0 to 4. A width
// or height of zero or less draws nothing.
void Image::fill(const Rect& r, Rgba colour)
{
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, height_); y++)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, width_); x++)
      at(x, y) = colour;
}

void Image::copyRect(const Rect& dst, int srcX, int srcY)
{
  // Working from a copy keeps overlapping areas right; copying in place could read pixels that
  // were already overwritten.
  Image src = crop({srcX, srcY, dst.w, dst.h});
  for (int y = 0; y < dst.h; y++)
    for (int x = 0; x < dst.w; x++)
      if (dst.x + x >= 0 && dst.x + x < width_ && dst.y + y >= 0 && dst.y + y < height_)
        at(dst.x + x, dst.y + y) = src.at(x, y);
}

// The result has the requested size even where the area leaves the picture; pixels without a
// source keep the default fill. Negative sizes count as 0.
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
  // The sizes must be compared too, since a 2 x 8 and a 4 x 4 picture of one colour hold equal
  // pixel lists.
  return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_;
}

} // namespace zortest
