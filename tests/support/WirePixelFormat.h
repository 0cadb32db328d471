#ifndef TESTS_SUPPORT_WIREPIXELFORMAT_H
#define TESTS_SUPPORT_WIREPIXELFORMAT_H

#include "tests/support/WireWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zortest {

// One colour-map entry as it travels in SetColourMapEntries (16 bits a channel).
struct MapEntry {
  uint16_t red, green, blue;
};

// The 16-byte pixel format of the wire, with the fixtures' own pixel packing.
// Colour-mapped formats use the fixed map of colourMap(): bit fields of red,
// green and blue in the index (grey levels below depth 3).
struct WirePixelFormat {
  uint8_t bpp = 32;
  uint8_t depth = 24;
  bool bigEndian = false;
  bool trueColour = true;
  uint16_t redMax = 255, greenMax = 255, blueMax = 255;
  uint16_t alphaMax = 0;
  uint8_t redShift = 16, greenShift = 8, blueShift = 0;
  uint8_t alphaShift = 0;

  static WirePixelFormat rgb888();             // 32 bpp, little-endian
  static WirePixelFormat bgr888();             // 32 bpp, red in the low byte
  static WirePixelFormat rgb888BigEndian();
  static WirePixelFormat rgb888Packed();       // 24 bpp, little-endian
  static WirePixelFormat rgb565();
  static WirePixelFormat rgb565BigEndian();
  static WirePixelFormat rgb555();
  static WirePixelFormat bgr233();             // 8 bpp true colour
  static WirePixelFormat pal8();               // 8 bpp colour-mapped
  static WirePixelFormat rgba8888BigEndian();  // pixels of the alpha cursor

  // One of the names above in lower case ("rgb888", "rgb888be", "rgb888p24"
  // for rgb888Packed, "rgb565", "rgb565be", "rgb555", "bgr233", "pal8",
  // "rgba8888be"); false for any other name.
  static bool fromName(const std::string& name, WirePixelFormat& out);

  // The wire form; reading drops alpha fields whose channel bits do not add
  // up to the depth, as clients do with a zero-padded format.
  static WirePixelFormat fromWire(const uint8_t wire[16]);
  void write(WireWriter& out) const;

  int bytesPerPixel() const { return bpp / 8; }
  uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) const;
  // Appends a pixel value in this format's size and byte order.
  void appendPixel(Bytes& out, uint32_t pixel) const;
  // The memory bytes of a pixel value (bytesPerPixel() of them).
  std::array<uint8_t, 4> pixelBytes(uint32_t pixel) const;

  // The colour map a colour-mapped format implies: 2^depth entries.
  std::vector<MapEntry> colourMap() const;

  bool operator==(const WirePixelFormat& o) const;
  bool operator!=(const WirePixelFormat& o) const { return !(*this == o); }
  // "bpp=32 depth=24 bigEndian=0 trueColour=1 max=255,255,255 shift=16,8,0 alpha=0,0"
  std::string toString() const;
};

} // namespace zortest

#endif
