/*
 * Describes how colour channels are packed into a pixel and converts between raw pixels and 8-bit
 * channels. pixelToRgba brings the loaded word into native order, then cuts out each channel by
 * shift and mask and scales it to 0..255, or looks the index up in a colour map. rgbaToPixel runs
 * the same steps backwards. The fields can come straight from the wire, so the conversions guard
 * against zero maxima and oversized shifts.
 */
#ifndef LIB2_RFB_PIXELFORMAT_H
#define LIB2_RFB_PIXELFORMAT_H

#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/Rgb.h"

#include <cstdint>

namespace rdr { class InStream; class OutStream; }

namespace rfb {

  // (a + b/2) / b, and 0 for b = 0.
  inline int divRound(int a, int b) { return b == 0 ? 0 : (a + b / 2) / b; }

  inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
  // The cast drops what the left shift pushes above 16 bits: 0x1234 becomes 0x3412.
  inline uint32_t swap16(uint32_t v) { return static_cast<uint16_t>(v << 8 | (v >> 8 & 0xff)); }

  // How one pixel is laid out in memory and on the wire.
  class PixelFormat {
  public:
    // 8 bpp bgr233: red in the low three bits, blue in the top two.
    PixelFormat();
    PixelFormat(int bpp, int depth, bool bigEndian, bool trueColour,
                int redMax, int greenMax, int blueMax,
                int redShift, int greenShift, int blueShift,
                int alphaShift = 0, int alphaMax = 0);

    bool equal(const PixelFormat& other) const;
    bool operator==(const PixelFormat& other) const { return equal(other); }
    bool operator!=(const PixelFormat& other) const { return !equal(other); }
    // A single byte has no byte order.
    bool isNativeEndian() const { return bpp == 8 || !bigEndian; }
    bool depthAndBppAreValid() const;
    bool toNativeEndian();
    int bytesPerPixel() const { return bpp / 8; }

    void read(rdr::InStream* is);
    void write(rdr::OutStream* os) const;
    bool parse(const char* name);
    // Appends to the text in buf, which holds printBufferSize bytes.
    void print(char* buf) const;
    enum { printBufferSize = 128 };

    void pixelToRgba(uint32_t pixel, Rgba* out, const ColourMap* cm) const;
    uint32_t rgbaToPixel(const Rgba& c, const ColourMap* cm) const;
    void alignChannelsToBytes();

    static const PixelFormat& rgb888();
    static const PixelFormat& bgr888();
    static const PixelFormat& rgb565();
    static const PixelFormat& rgb555();
    static const PixelFormat& rgb222();
    static const PixelFormat& rgb111();
    static const PixelFormat& pal8();
    static const PixelFormat& argb8888();
    static const PixelFormat& argb8888Image();
    static const PixelFormat& rgba8888BigEndian();

    uint8_t bpp;
    // Number of bits in use, which includes alpha where there is any.
    uint8_t depth;
    bool bigEndian;
    bool trueColour;
    // Maxima serve as masks as well as scale factors, so they must have the form 2^n - 1: 31 for 5
    // bits, 63 for 6.
    uint16_t redMax;
    uint16_t greenMax;
    uint16_t blueMax;
    // 0 means no alpha channel; such pixels read as opaque.
    uint16_t alphaMax;
    uint8_t redShift;
    uint8_t greenShift;
    uint8_t blueShift;
    uint8_t alphaShift;

  private:
    bool maxima255() const { return redMax == 255 && greenMax == 255 && blueMax == 255; }
    // Swapping twice restores the value, so one function serves both reading and writing pixels.
    uint32_t toNativeOrder(uint32_t p) const {
      if (!bigEndian) return p;
      return bpp == 32 ? swap32(p) : bpp == 16 ? swap16(p) : p;
    }
  };

  // Shifts come from the wire: one of 32 or more moves every bit out.
  inline uint32_t shiftRight(uint32_t v, int s) { return s < 32 ? v >> s : 0; }
  // C++ leaves shifts by the full width of the type undefined, hence the test.
  inline uint32_t shiftLeft(uint32_t v, int s) { return s < 32 ? v << s : 0; }

  // Inline because the compositing loops run them per pixel.
  inline void PixelFormat::pixelToRgba(uint32_t p, Rgba* out, const ColourMap* cm) const {
    p = toNativeOrder(p);
    if (!trueColour) {
      Rgb c;
      if (cm) cm->lookup(static_cast<int>(p), &c);
      out->r = c.r;
      out->g = c.g;
      out->b = c.b;
      out->a = 255;
      return;
    }
    int r = shiftRight(p, redShift) & redMax;
    int g = shiftRight(p, greenShift) & greenMax;
    int b = shiftRight(p, blueShift) & blueMax;
    // Channels of 8 bits need no scaling. Otherwise half the maximum is added to round: 16 of 31
    // becomes (16 * 255 + 15) / 31 = 132. A zero maximum gives 0 instead of a division by zero.
    if (!maxima255()) {
      r = redMax ? (r * 255 + redMax / 2) / redMax : 0;
      g = greenMax ? (g * 255 + greenMax / 2) / greenMax : 0;
      b = blueMax ? (b * 255 + blueMax / 2) / blueMax : 0;
    }
    int a;
    if (alphaMax == 255)
      a = shiftRight(p, alphaShift) & 255;
    else if (alphaMax == 0)
      a = 255;
    else
      a = ((shiftRight(p, alphaShift) & alphaMax) * 255 + alphaMax / 2) / alphaMax;
    out->r = r;
    out->g = g;
    out->b = b;
    out->a = a;
  }

  inline uint32_t PixelFormat::rgbaToPixel(const Rgba& c, const ColourMap* cm) const {
    uint32_t p;
    if (trueColour) {
      uint32_t r = c.r, g = c.g, b = c.b, a = c.a;
      // The inverse scaling, rounded too: 132 returns to (31 * 132 + 127) / 255 = 16.
      if (!maxima255()) {
        r = (redMax * r + 127) / 255;
        g = (greenMax * g + 127) / 255;
        b = (blueMax * b + 127) / 255;
      }
      // An alphaMax of 0 makes this 127 / 255 = 0, so formats without alpha get no stray bits.
      if (alphaMax != 255) a = (alphaMax * a + 127) / 255;
      p = shiftLeft(r, redShift) | shiftLeft(g, greenShift) | shiftLeft(b, blueShift) |
          shiftLeft(a, alphaShift);
    } else {
      p = cm ? cm->findNearest(Rgb(c.r, c.g, c.b)) : 0;
    }
    return toNativeOrder(p);
  }

}

#endif
