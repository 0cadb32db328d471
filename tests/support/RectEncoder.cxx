/*
 * Turns rectangles of an image into the bytes a server sends for them. Raw, RRE and Hextile get
 * their pixel values from packRect(), which checks the bounds and converts to the wire format;
 * JPEG reads the image directly. makeRectEncoder() is the way in by encoding number: it wraps the
 * plain functions in FunctionEncoder and creates the other encoders from their own classes.
 */
#include "tests/support/RectEncoder.h"

#include "tests/support/Encodings.h"
#include "tests/support/JrleEncoder.h"
#include "tests/support/SubrectCover.h"
#include "tests/support/TrleEncoder.h"
#include "tests/support/ZlibEncoder.h"
#include "tests/support/ZrleEncoder.h"

#include <jpeglib.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace zortest {

namespace {

// A stateless encoding wrapped as an encoder object.
class FunctionEncoder : public RectEncoder {
public:
  using Fn = std::function<Bytes(const Image&, const Rect&, const WirePixelFormat&)>;
  explicit FunctionEncoder(Fn fn) : fn_(std::move(fn)) {}
  Bytes encode(const Image& image, const Rect& r, const WirePixelFormat& pf) override
  {
    return fn_(image, r, pf);
  }

private:
  Fn fn_;
};

// An empty rectangle passes, and so does one that ends exactly on the image's edge.
void checkInside(const Image& image, const Rect& r)
{
  if (r.x < 0 || r.y < 0 || r.w < 0 || r.h < 0 || r.x + r.w > image.width() ||
      r.y + r.h > image.height())
    throw std::out_of_range("rectangle outside the image");
}

enum HextileFlags { kRaw = 1, kBackground = 2, kForeground = 4, kAnySubrects = 8, kColoured = 16 };

} // namespace

std::vector<uint32_t> packRect(const Image& image, const Rect& r, const WirePixelFormat& pf)
{
  checkInside(image, r);
  std::vector<uint32_t> out;
  out.reserve(size_t(r.w) * size_t(r.h));
  for (int y = r.y; y < r.y + r.h; y++)
    for (int x = r.x; x < r.x + r.w; x++) {
      const Rgba& p = image.at(x, y);
      out.push_back(pf.pack(p.r, p.g, p.b, p.a));
    }
  return out;
}

Bytes encodeRaw(const Image& image, const Rect& r, const WirePixelFormat& pf)
{
  Bytes out;
  out.reserve(size_t(r.w) * size_t(r.h) * pf.bytesPerPixel());
  for (uint32_t p : packRect(image, r, pf))
    pf.appendPixel(out, p);
  return out;
}

Bytes encodeRre(const Image& image, const Rect& r, const WirePixelFormat& pf)
{
  std::vector<uint32_t> pixels = packRect(image, r, pf);
  // An empty rectangle has no most frequent pixel, so it goes out as a count of 0 and a background
  // of 0.
  uint32_t bg = pixels.empty() ? 0 : mostFrequent(pixels);
  std::vector<Subrect> subrects = coverSubrects(pixels, r.w, r.h, bg);
  WireWriter w;
  w.u32(static_cast<uint32_t>(subrects.size()));
  Bytes out = w.take();
  pf.appendPixel(out, bg);
  for (const Subrect& s : subrects) {
    pf.appendPixel(out, s.pixel);
    // The writer takes the buffer over and hands it back, so the pixel and the four numbers end up
    // in one run of bytes.
    WireWriter sw(std::move(out));
    sw.u16(s.x).u16(s.y).u16(s.w).u16(s.h);
    out = sw.take();
  }
  return out;
}

// Unless the mode asks for raw, each tile is built as subrectangles first and falls back to raw
// pixels when that does not pay. bg follows what earlier tiles told the decoder, so an unchanged
// background is not sent again.
Bytes encodeHextile(const Image& image, const Rect& r, const WirePixelFormat& pf, HextileMode mode)
{
  checkInside(image, r);
  Bytes out;
  // What the decoder holds as background and foreground; unknown after a
  // raw tile, where the published encoding leaves them undefined.
  bool bgKnown = false, fgKnown = false;
  uint32_t bg = 0, fg = 0;
  int bpp = pf.bytesPerPixel();
  for (int ty = r.y; ty < r.y + r.h; ty += 16) {
    for (int tx = r.x; tx < r.x + r.w; tx += 16) {
      // Tiles at the right and lower edge are cut: a width of 40 gives 16, 16 and 8.
      Rect tile{tx, ty, std::min(16, r.x + r.w - tx), std::min(16, r.y + r.h - ty)};
      std::vector<uint32_t> pixels = packRect(image, tile, pf);
      // Counts the flag byte too: a full tile at 4 bytes a pixel takes 1 + 256 * 4 = 1025.
      size_t rawSize = 1 + pixels.size() * bpp;

      Bytes body;
      uint8_t flags = 0;
      bool raw = mode == HextileMode::RawTiles;
      uint32_t tileBg = mostFrequent(pixels);
      std::vector<Subrect> subrects;
      uint32_t newFg = fg;
      if (!raw) {
        subrects = coverSubrects(pixels, tile.w, tile.h, tileBg);
        if (!bgKnown || tileBg != bg) {
          flags |= kBackground;
          pf.appendPixel(body, tileBg);
        }
        if (!subrects.empty()) {
          flags |= kAnySubrects;
          // Subrectangles of one colour share a foreground; with several colours, each carries its
          // own pixel.
          bool mono = true;
          for (const Subrect& s : subrects)
            mono = mono && s.pixel == subrects[0].pixel;
          if (mono) {
            newFg = subrects[0].pixel;
            if (!fgKnown || newFg != fg) {
              flags |= kForeground;
              pf.appendPixel(body, newFg);
            }
          } else {
            flags |= kColoured;
            newFg = subrects.back().pixel;
          }
          body.push_back(static_cast<uint8_t>(subrects.size()));
          for (const Subrect& s : subrects) {
            if (!mono)
              pf.appendPixel(body, s.pixel);
            // Two nibbles a byte: x 3 and y 5 give 0x35, and a 16 by 1 size, stored less one,
            // gives 0xf0.
            body.push_back(static_cast<uint8_t>(s.x << 4 | s.y));
            body.push_back(static_cast<uint8_t>((s.w - 1) << 4 | (s.h - 1)));
          }
        }
        // The count is a single byte, so more than 255 subrectangles cannot be sent, and on equal
        // size raw wins.
        raw = subrects.size() > 255 || 1 + body.size() >= rawSize;
      }

      if (raw) {
        out.push_back(kRaw);
        for (uint32_t p : pixels)
          pf.appendPixel(out, p);
        bgKnown = fgKnown = false;
        continue;
      }
      out.push_back(flags);
      out.insert(out.end(), body.begin(), body.end());
      bg = tileBg;
      bgKnown = true;
      if (!subrects.empty()) {
        fg = newFg;
        fgKnown = true;
      }
    }
  }
  return out;
}

Bytes encodeJpeg(const Image& image, const Rect& r, int quality, JpegKind kind)
{
  checkInside(image, r);
  if (r.empty())
    throw std::invalid_argument("a JPEG image needs at least one pixel");
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  // Starting from a null buffer, libjpeg allocates and grows it; it stays ours to free after the
  // copy into out.
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = static_cast<JDIMENSION>(r.w);
  cinfo.image_height = static_cast<JDIMENSION>(r.h);
  bool grey = kind == JpegKind::Greyscale;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Derives its settings from the input colour space, so that has to be set before, and quality
  // and progression after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (kind == JpegKind::Progressive)
    jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(size_t(r.w) * cinfo.input_components);
  for (int y = r.y; y < r.y + r.h; y++) {
    for (int x = 0; x < r.w; x++) {
      const Rgba& p = image.at(r.x + x, y);
      if (grey) {
        // The weights add up to 256, so white stays 255 after the shift.
        row[x] = static_cast<JSAMPLE>((p.r * 77 + p.g * 150 + p.b * 29) >> 8);
        continue;
      }
      row[x * 3] = p.r;
      row[x * 3 + 1] = p.g;
      row[x * 3 + 2] = p.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // mem and memSize hold their final values only once this has run.
  jpeg_finish_compress(&cinfo);
  Bytes out(mem, mem + memSize);
  jpeg_destroy_compress(&cinfo);
  free(mem);
  return out;
}

Bytes encodeCopyRect(int srcX, int srcY)
{
  return WireWriter().u16(static_cast<unsigned>(srcX)).u16(static_cast<unsigned>(srcY)).take();
}

Bytes encodeCursor(const Image& cursor, const WirePixelFormat& pf)
{
  Bytes out = encodeRaw(cursor, cursor.bounds(), pf);
  // Mask rows start on a whole byte: a width of 10 takes 2 bytes, and x = 9 sets 0x40 in the
  // second.
  int rowBytes = (cursor.width() + 7) / 8;
  for (int y = 0; y < cursor.height(); y++) {
    Bytes row(rowBytes, 0);
    for (int x = 0; x < cursor.width(); x++)
      if (cursor.at(x, y).a >= 128)
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::unique_ptr<RectEncoder> makeRectEncoder(int enc, bool framed)
{
  switch (enc) {
  case encoding::Raw:
    return std::make_unique<FunctionEncoder>(encodeRaw);
  case encoding::RRE:
    return std::make_unique<FunctionEncoder>(encodeRre);
  case encoding::Hextile:
    // The lambda supplies the default mode, which a function pointer to encodeHextile() would not
    // carry.
    return std::make_unique<FunctionEncoder>(
      [](const Image& i, const Rect& r, const WirePixelFormat& pf) { return encodeHextile(i, r, pf); });
  case encoding::Zlib:
    return std::make_unique<ZlibEncoder>(!framed);
  case encoding::TRLE:
    return std::make_unique<TrleEncoder>();
  case encoding::ZRLE:
    return std::make_unique<ZrleEncoder>(!framed);
  case encoding::JPEG:
    // pf is dropped, since a JPEG image has its own pixel form.
    return std::make_unique<FunctionEncoder>(
      [](const Image& i, const Rect& r, const WirePixelFormat&) { return encodeJpeg(i, r); });
  case encoding::JRLE:
    return std::make_unique<JrleEncoder>();
  default:
    return nullptr;
  }
}

} // namespace zortest
