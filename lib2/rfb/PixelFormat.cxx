/*
 * Compares, checks, transmits and names pixel layouts, and rewrites them for native byte order.
 * read and write use the same 16-byte field order and must change together. read takes the values
 * as they come, apart from settling the alpha fields, so depthAndBppAreValid is a separate step
 * for the caller. parse and print share a notation that lists channel widths from the highest bits
 * to the lowest.
 */
#include "lib2/rfb/PixelFormat.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <cctype>
#include <cstring>

namespace {

  plat::LogWriter vlog("PixelFormat");

  int bitCount(unsigned v) { return __builtin_popcount(v); }

  // The range test comes first because the callers pass differences that can be negative, and
  // shifting by 32 or more is undefined. A maximum of 63 matches 6 bits, since (1 << 6) - 1 = 63.
  bool isMaskOfWidth(unsigned max, int bits) {
    return bits >= 0 && bits < 32 && max == (1u << bits) - 1;
  }

}

namespace rfb {

  PixelFormat::PixelFormat()
    : bpp(8), depth(8), bigEndian(false), trueColour(true),
      redMax(7), greenMax(7), blueMax(3), alphaMax(0),
      redShift(0), greenShift(3), blueShift(6), alphaShift(0) {}

  // The alpha shift comes before the alpha maximum, the reverse of the colour arguments, where
  // maxima come first. Values are cut to the width of their fields.
  PixelFormat::PixelFormat(int b, int d, bool be, bool tc, int rm, int gm, int bm,
                           int rs, int gs, int bs, int as, int am)
    : bpp(static_cast<uint8_t>(b)), depth(static_cast<uint8_t>(d)), bigEndian(be), trueColour(tc),
      redMax(static_cast<uint16_t>(rm)), greenMax(static_cast<uint16_t>(gm)),
      blueMax(static_cast<uint16_t>(bm)), alphaMax(static_cast<uint16_t>(am)),
      redShift(static_cast<uint8_t>(rs)), greenShift(static_cast<uint8_t>(gs)),
      blueShift(static_cast<uint8_t>(bs)), alphaShift(static_cast<uint8_t>(as)) {}

  // Ignores what cannot affect a pixel: byte order at 8 bpp, and maxima and shifts when pixels are
  // colour map indices. PixelBuffer::applyPixelOp relies on the result to copy pixels without
  // conversion.
  bool PixelFormat::equal(const PixelFormat& o) const {
    if (bpp != o.bpp || depth != o.depth) return false;
    if (bigEndian != o.bigEndian && bpp != 8) return false;
    if (trueColour != o.trueColour) return false;
    if (!trueColour) return true;
    return redMax == o.redMax && greenMax == o.greenMax && blueMax == o.blueMax &&
           redShift == o.redShift && greenShift == o.greenShift && blueShift == o.blueShift &&
           alphaShift == o.alphaShift && alphaMax == o.alphaMax;
  }

  // Depth must lie in 1..bpp, and colour map indices are limited to 8 bits.
  bool PixelFormat::depthAndBppAreValid() const {
    if (depth < 1 || bpp < depth) return false;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    return trueColour || depth <= 8;
  }

  // Describes the same bytes as a little-endian word by mirroring the byte in which each channel
  // starts. At 32 bpp a shift of 24 becomes 32 - 8 - 24 = 0 and a shift of 8 becomes 16. This
  // works only for channels that start on a byte boundary; otherwise it returns false and changes
  // nothing.
  bool PixelFormat::toNativeEndian() {
    if (bpp == 8) {
      bigEndian = false;
      return true;
    }
    if (!bigEndian) return true;
    // Without alpha its shift means nothing, so it neither blocks the conversion nor gets
    // mirrored.
    bool alpha = alphaMax != 0;
    if (redShift % 8 || greenShift % 8 || blueShift % 8 || (alpha && alphaShift % 8)) return false;
    auto mirror = [this](uint8_t s) { return static_cast<uint8_t>(bpp - 8 - s); };
    redShift = mirror(redShift);
    greenShift = mirror(greenShift);
    blueShift = mirror(blueShift);
    if (alpha) alphaShift = mirror(alphaShift);
    bigEndian = false;
    return true;
  }

  void PixelFormat::read(rdr::InStream* is) {
    bpp = is->readU8();
    depth = is->readU8();
    bigEndian = is->readU8() != 0;
    trueColour = is->readU8() != 0;
    redMax = is->readU16();
    greenMax = is->readU16();
    blueMax = is->readU16();
    redShift = is->readU8();
    greenShift = is->readU8();
    blueShift = is->readU8();
    alphaShift = is->readU8();
    alphaMax = is->readU16();
    // Servers that know nothing of alpha send zero padding here.
    int bits = bitCount(redMax) + bitCount(greenMax) + bitCount(blueMax) + bitCount(alphaMax);
    // Alpha counts only when the depth includes it. Four maxima of 255 have 32 bits, so depth 32
    // keeps alpha while depth 24 drops it.
    if (bits != depth) {
      alphaMax = 0;
      alphaShift = 0;
    } else if (alphaMax == 0) {
      // equal compares alphaShift, so a stray shift would make formats without alpha differ.
      alphaShift = 0;
    }
  }

  void PixelFormat::write(rdr::OutStream* os) const {
    os->writeU8(bpp);
    os->writeU8(depth);
    os->writeU8(bigEndian ? 1 : 0);
    os->writeU8(trueColour ? 1 : 0);
    os->writeU16(redMax);
    os->writeU16(greenMax);
    os->writeU16(blueMax);
    os->writeU8(redShift);
    os->writeU8(greenShift);
    os->writeU8(blueShift);
    os->writeU8(alphaShift);
    os->writeU16(alphaMax);
  }

  // Accepts "pal1" to "pal8", and "rgb" or "bgr" followed by three digits from 1 to 9, in either
  // case. Fields may already have changed when it returns false, and the alpha fields are not set
  // at all, so start from a fresh format.
  bool PixelFormat::parse(const char* name) {
    if (strncasecmp(name, "pal", 3) == 0) {
      int n = 0;
      // Reading stops once n exceeds 8, which keeps a long run of digits from overflowing it.
      const char* p = name + 3;
      while (isdigit(static_cast<unsigned char>(*p)) && n <= 8) n = n * 10 + (*p++ - '0');
      if (n < 1 || n > 8) return false;
      trueColour = false;
      depth = static_cast<uint8_t>(n);
    } else {
      trueColour = true;
      if (strlen(name) != 6) return false;
      bool rgb = strncasecmp(name, "rgb", 3) == 0;
      if (!rgb && strncasecmp(name, "bgr", 3) != 0) return false;
      int bits[3];
      for (int i = 0; i < 3; i++) {
        char c = name[3 + i];
        if (c < '1' || c > '9') return false;
        bits[i] = c - '0';
      }
      // The first digit is the highest channel. "rgb565" gives maxima 31, 63 and 31 with shifts 5
      // + 6 = 11 for red, 5 for green and 0 for blue; "bgr565" swaps red and blue.
      int hiMax = (1 << bits[0]) - 1, midMax = (1 << bits[1]) - 1, loMax = (1 << bits[2]) - 1;
      int hiShift = bits[1] + bits[2], midShift = bits[2];
      greenMax = static_cast<uint16_t>(midMax);
      greenShift = static_cast<uint8_t>(midShift);
      if (rgb) {
        redMax = static_cast<uint16_t>(hiMax);
        redShift = static_cast<uint8_t>(hiShift);
        blueMax = static_cast<uint16_t>(loMax);
        blueShift = 0;
      } else {
        blueMax = static_cast<uint16_t>(hiMax);
        blueShift = static_cast<uint8_t>(hiShift);
        redMax = static_cast<uint16_t>(loMax);
        redShift = 0;
      }
      depth = static_cast<uint8_t>(bits[0] + bits[1] + bits[2]);
    }
    // Three digits of 9 give depth 27 at most, so 32 bits always suffice. 24 bpp is not chosen:
    // "rgb888" has depth 24 and gets 32 bpp.
    bpp = depth <= 8 ? 8 : depth <= 16 ? 16 : 32;
    bigEndian = false;
    return true;
  }

  void PixelFormat::print(char* buf) const {
    const size_t size = printBufferSize;
    plat::appendFormat(buf, size, "depth %d (%d bpp)", depth, bpp);
    if (bpp != 8) plat::strAppend(buf, size, bigEndian ? " big-endian" : " little-endian");
    if (trueColour) {
      // The short form needs channels that fill the bits from 0 to depth without gaps. For rgb565
      // the widths are 16 - 11 = 5, 11 - 5 = 6 and 5. With depth 32 and red at 16, red would have
      // to be 16 bits wide, so argb8888 gets the long form.
      if (blueShift == 0 && greenShift > 0 && redShift > greenShift &&
          isMaskOfWidth(blueMax, greenShift) &&
          isMaskOfWidth(greenMax, redShift - greenShift) &&
          isMaskOfWidth(redMax, depth - redShift)) {
        plat::appendFormat(buf, size, " rgb%d%d%d", depth - redShift, redShift - greenShift,
                           greenShift);
      } else if (redShift == 0 && greenShift > 0 && blueShift > greenShift &&
                 isMaskOfWidth(redMax, greenShift) &&
                 isMaskOfWidth(greenMax, blueShift - greenShift) &&
                 isMaskOfWidth(blueMax, depth - blueShift)) {
        plat::appendFormat(buf, size, " bgr%d%d%d", depth - blueShift, blueShift - greenShift,
                           greenShift);
      } else {
        plat::appendFormat(buf, size, " rgb max %d,%d,%d shift %d,%d,%d", redMax, greenMax,
                           blueMax, redShift, greenShift, blueShift);
      }
    } else {
      plat::strAppend(buf, size, " colour-map");
    }
    if (alphaMax != 0) plat::appendFormat(buf, size, " alpha max %d shift %d", alphaMax, alphaShift);
  }

  // Moves the middle and upper channels up to byte boundaries; the lowest stays where it is. For
  // rgb565 green goes from 5 to 8 and red from 11 to 14 and then 16. That takes 3 + 2 bits where
  // none are spare, so bpp doubles to 32.
  void PixelFormat::alignChannelsToBytes() {
    uint8_t& upper = redShift < greenShift ? blueShift : redShift;
    int spare = bpp - depth;
    int k = greenShift % 8;
    if (k) {
      greenShift = static_cast<uint8_t>(greenShift - k + 8);
      // The upper channel moves by the same distance as green, so the two cannot collide.
      upper = static_cast<uint8_t>(upper + 8 - k);
      spare -= 8 - k;
    }
    k = upper % 8;
    if (k) {
      upper = static_cast<uint8_t>(upper - k + 8);
      spare -= 8 - k;
    }
    if (spare < 0) bpp = static_cast<uint8_t>(bpp * 2);
  }

// Each format is a local static built on the first call, so it is ready even for initialisers of
// globals elsewhere.
#define STANDARD_FORMAT(name, ...) \
  const PixelFormat& PixelFormat::name() { \
    static const PixelFormat pf(__VA_ARGS__); \
    return pf; \
  }

  // Where two more values follow the shifts, they are the alpha shift and the alpha maximum.
  // argb8888 and argb8888Image compare equal but are separate objects.
  STANDARD_FORMAT(rgb888, 32, 24, false, true, 255, 255, 255, 16, 8, 0)
  STANDARD_FORMAT(bgr888, 32, 24, false, true, 255, 255, 255, 0, 8, 16)
  STANDARD_FORMAT(rgb565, 16, 16, false, true, 31, 63, 31, 11, 5, 0)
  STANDARD_FORMAT(rgb555, 16, 15, false, true, 31, 31, 31, 10, 5, 0)
  STANDARD_FORMAT(rgb222, 8, 6, false, true, 3, 3, 3, 4, 2, 0)
  STANDARD_FORMAT(rgb111, 8, 3, false, true, 1, 1, 1, 2, 1, 0)
  STANDARD_FORMAT(pal8, 8, 8, false, false, 0, 0, 0, 0, 0, 0)
  STANDARD_FORMAT(argb8888, 32, 32, false, true, 255, 255, 255, 16, 8, 0, 24, 255)
  STANDARD_FORMAT(argb8888Image, 32, 32, false, true, 255, 255, 255, 16, 8, 0, 24, 255)
  STANDARD_FORMAT(rgba8888BigEndian, 32, 32, true, true, 255, 255, 255, 24, 16, 8, 0, 255)

#undef STANDARD_FORMAT

}
