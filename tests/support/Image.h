#ifndef TESTS_SUPPORT_IMAGE_H
#define TESTS_SUPPORT_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

namespace zortest {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// An 8-bit RGBA picture: the server's framebuffer content and the source of
// every encoder. Alpha matters only for cursors.
class Image {
public:
  Image() = default;
  Image(int width, int height, Rgba fill = {});

  // A picture with something for every encoding: a gradient (top left),
  // a fine checkerboard (top right), large solid blocks (bottom left) and
  // noise (bottom right). The same size always gives the same picture.
  static Image testPattern(int width, int height);
  // Mixed desktop content: lines of text on white (top left), window chrome
  // (top right), a gradient (bottom left) and a photo-like area with grain
  // (bottom right). Each variant moves the text, the windows and the shades,
  // so that pictures of different variants differ nearly everywhere.
  static Image desktop(int width, int height, int variant = 0);
  // A still text screen, as a firmware's menu or a console shows: a few
  // lines of glyphs of one small font on a dark background, inside a
  // frame; compressed, a few kilobytes.
  static Image textScreen(int width, int height);
  // A busy photo-like desktop: smooth shades with grain everywhere, which
  // no encoding packs small.
  static Image photo(int width, int height);
  // Binary PPM (P6, maximum 255); throws std::runtime_error on a bad file.
  static Image loadPpm(const std::string& path);
  void savePpm(const std::string& path) const;

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  Rect bounds() const { return {0, 0, width_, height_}; }

  const Rgba& at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  Rgba& at(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
  void fill(const Rect& r, Rgba colour);
  // Copies the rectangle dst from (srcX, srcY), overlap-safe, as CopyRect does.
  void copyRect(const Rect& dst, int srcX, int srcY);
  Image crop(const Rect& r) const;

  bool operator==(const Image& o) const;

private:
  int width_ = 0, height_ = 0;
  std::vector<Rgba> pixels_;
};

} // namespace zortest

#endif
