/*
 * Describes pixel layouts in their 16-byte wire form and converts 8-bit channels to pixel values
 * and bytes. A format comes from one of the named factories, built on channels(), or from
 * fromWire(); pack() then turns a colour into a number, and appendPixel() stores it in the order
 * pixelBytes() gives. For colour-mapped formats pack() and colourMap() both take their bit fields
 * from mapLayout(), so an index and its map entry agree only while both keep using it.
 */
#include "tests/support/WirePixelFormat.h"

#include <cstdio>

namespace zortest {

namespace {

WirePixelFormat channels(int bpp, int depth, bool bigEndian, int rMax, int gMax, int bMax,
                           int rShift, int gShift, int bShift)
{
  WirePixelFormat pf;
  pf.bpp = static_cast<uint8_t>(bpp);
  pf.depth = static_cast<uint8_t>(depth);
  pf.bigEndian = bigEndian;
  pf.trueColour = true;
  pf.redMax = static_cast<uint16_t>(rMax);
  pf.greenMax = static_cast<uint16_t>(gMax);
  pf.blueMax = static_cast<uint16_t>(bMax);
  pf.redShift = static_cast<uint8_t>(rShift);
  pf.greenShift = static_cast<uint8_t>(gShift);
  pf.blueShift = static_cast<uint8_t>(bShift);
  return pf;
}

int bitCount(unsigned v)
{
  int n = 0;
  for (; v; v >>= 1)
    n += v & 1;
  return n;
}

uint32_t scale(uint8_t v, unsigned max)
{
  // Adding 127 rounds to the nearest step: 128 with max 31 gives 4095 / 255 = 16, where plain
  // division would give 15.
  return max == 255 ? v : (max * v + 127) / 255;
}

// A client's format may carry any shift; bits beyond the value are dropped.
uint32_t place(uint32_t v, unsigned shift)
{
  // The shift comes from a byte and can reach 255, where even a 64-bit shift is undefined; from 32
  // up no bit would survive in the result anyway.
  return shift < 32 ? static_cast<uint32_t>(uint64_t(v) << shift) : 0;
}

// Bit widths of red, green and blue in a colour-map index of the given depth.
void mapLayout(int depth, int& rBits, int& gBits, int& bBits)
{
  // Blue gets the smallest share and red the odd bit: depth 8 splits into red 3, green 3, blue 2,
  // and depth 4 into red 2, green 1, blue 1.
  bBits = depth / 3;
  rBits = (depth - bBits + 1) / 2;
  gBits = depth - bBits - rBits;
}

uint16_t expand(unsigned v, int bits)
{
  unsigned max = (1u << bits) - 1;
  // Stretches a field to the full 16-bit range, so 5 in 3 bits becomes 5 * 65535 / 7 = 46810. With
  // no bits max is 0, and the test keeps the division from running.
  return static_cast<uint16_t>(bits == 0 ? 0 : v * 65535u / max);
}

} // namespace

WirePixelFormat WirePixelFormat::rgb888() { return channels(32, 24, false, 255, 255, 255, 16, 8, 0); }
WirePixelFormat WirePixelFormat::bgr888() { return channels(32, 24, false, 255, 255, 255, 0, 8, 16); }
WirePixelFormat WirePixelFormat::rgb888BigEndian() { return channels(32, 24, true, 255, 255, 255, 16, 8, 0); }
WirePixelFormat WirePixelFormat::rgb888Packed() { return channels(24, 24, false, 255, 255, 255, 16, 8, 0); }
WirePixelFormat WirePixelFormat::rgb565() { return channels(16, 16, false, 31, 63, 31, 11, 5, 0); }
WirePixelFormat WirePixelFormat::rgb565BigEndian() { return channels(16, 16, true, 31, 63, 31, 11, 5, 0); }
WirePixelFormat WirePixelFormat::rgb555() { return channels(16, 15, false, 31, 31, 31, 10, 5, 0); }
WirePixelFormat WirePixelFormat::bgr233() { return channels(8, 8, false, 7, 7, 3, 0, 3, 6); }

WirePixelFormat WirePixelFormat::pal8()
{
  // The maxima and shifts stay zero because pack() ignores them for a colour-mapped format and
  // works from the depth.
  WirePixelFormat pf = channels(8, 8, false, 0, 0, 0, 0, 0, 0);
  pf.trueColour = false;
  return pf;
}

WirePixelFormat WirePixelFormat::rgba8888BigEndian()
{
  // Red at shift 24 together with big-endian order makes the bytes run red, green, blue, alpha.
  WirePixelFormat pf = channels(32, 32, true, 255, 255, 255, 24, 16, 8);
  pf.alphaMax = 255;
  pf.alphaShift = 0;
  return pf;
}

bool WirePixelFormat::fromName(const std::string& name, WirePixelFormat& out)
{
  static const struct {
    const char* name;
    WirePixelFormat (*make)();
  } formats[] = {
    {"rgb888", rgb888}, {"bgr888", bgr888}, {"rgb888be", rgb888BigEndian},
    {"rgb888p24", rgb888Packed}, {"rgb565", rgb565}, {"rgb565be", rgb565BigEndian},
    {"rgb555", rgb555}, {"bgr233", bgr233}, {"pal8", pal8}, {"rgba8888be", rgba8888BigEndian},
  };
  // An unknown name leaves out untouched.
  for (const auto& f : formats)
    if (name == f.name) {
      out = f.make();
      return true;
    }
  return false;
}

WirePixelFormat WirePixelFormat::fromWire(const uint8_t w[16])
{
  WirePixelFormat pf;
  pf.bpp = w[0];
  pf.depth = w[1];
  pf.bigEndian = w[2] != 0;
  pf.trueColour = w[3] != 0;
  pf.redMax = static_cast<uint16_t>(w[4] << 8 | w[5]);
  pf.greenMax = static_cast<uint16_t>(w[6] << 8 | w[7]);
  pf.blueMax = static_cast<uint16_t>(w[8] << 8 | w[9]);
  pf.redShift = w[10];
  pf.greenShift = w[11];
  pf.blueShift = w[12];
  pf.alphaShift = w[13];
  pf.alphaMax = static_cast<uint16_t>(w[14] << 8 | w[15]);
  // Three colour maxima of 255 and an alpha maximum of 255 make 32 bits: at depth 32 alpha stays,
  // at depth 24 it is dropped. A shift without a maximum is cleared too, so that it cannot make
  // two equal formats differ in operator==.
  int bits = bitCount(pf.redMax) + bitCount(pf.greenMax) + bitCount(pf.blueMax) + bitCount(pf.alphaMax);
  if (bits != pf.depth || pf.alphaMax == 0) {
    pf.alphaMax = 0;
    pf.alphaShift = 0;
  }
  return pf;
}

void WirePixelFormat::write(WireWriter& out) const
{
  // The order must match the offsets in fromWire(); the alpha shift goes to byte 13 and the alpha
  // maximum to bytes 14 and 15.
  out.u8(bpp).u8(depth).u8(bigEndian).u8(trueColour);
  out.u16(redMax).u16(greenMax).u16(blueMax);
  out.u8(redShift).u8(greenShift).u8(blueShift).u8(alphaShift).u16(alphaMax);
}

uint32_t WirePixelFormat::pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const
{
  if (!trueColour) {
    if (depth < 3) {
      // The weights add up to 256, so white stays 255 after the shift; at depth 2 it then becomes
      // index 255 >> 6 = 3.
      unsigned grey = (r * 77u + g * 150u + b * 29u) >> 8;
      return grey >> (8 - depth);
    }
    int rBits, gBits, bBits;
    mapLayout(depth, rBits, gBits, bBits);
    // Keeps the top bits of each channel, red highest: at depth 8 pure red is 7 << 5 = 224 and
    // pure blue is 3.
    return uint32_t(r >> (8 - rBits)) << (gBits + bBits) | uint32_t(g >> (8 - gBits)) << bBits |
           (bBits ? uint32_t(b >> (8 - bBits)) : 0);
  }
  uint32_t p = place(scale(r, redMax), redShift) | place(scale(g, greenMax), greenShift) |
               place(scale(b, blueMax), blueShift);
  if (alphaMax)
    p |= place(scale(a, alphaMax), alphaShift);
  return p;
}

std::array<uint8_t, 4> WirePixelFormat::pixelBytes(uint32_t pixel) const
{
  std::array<uint8_t, 4> out{};
  int n = bytesPerPixel();
  for (int i = 0; i < n; i++) {
    // Counts from the top byte down for big-endian: the 16-bit value 0xf800 gives f8 00, and 00 f8
    // in little-endian.
    int byteIndex = bigEndian ? n - 1 - i : i;
    out[i] = static_cast<uint8_t>(pixel >> (8 * byteIndex));
  }
  return out;
}

void WirePixelFormat::appendPixel(Bytes& out, uint32_t pixel) const
{
  std::array<uint8_t, 4> b = pixelBytes(pixel);
  out.insert(out.end(), b.begin(), b.begin() + bytesPerPixel());
}

std::vector<MapEntry> WirePixelFormat::colourMap() const
{
  std::vector<MapEntry> map;
  // True-colour formats and depths outside 1 to 8 have no map here, so a result has at most 256
  // entries.
  if (trueColour || depth == 0 || depth > 8)
    return map;
  size_t n = size_t(1) << depth;
  map.reserve(n);
  for (size_t i = 0; i < n; i++) {
    if (depth < 3) {
      // Depth 1 gives black and white; depth 2 gives 0, 21845, 43690 and 65535.
      uint16_t grey = expand(static_cast<unsigned>(i), depth);
      map.push_back({grey, grey, grey});
      continue;
    }
    int rBits, gBits, bBits;
    mapLayout(depth, rBits, gBits, bBits);
    unsigned idx = static_cast<unsigned>(i);
    // Undoes the packing of pack(): at depth 8 index 224 has red 7 and the rest 0, which expands
    // to full red.
    map.push_back({expand(idx >> (gBits + bBits), rBits),
                   expand((idx >> bBits) & ((1u << gBits) - 1), gBits),
                   expand(idx & ((1u << bBits) - 1), bBits)});
  }
  return map;
}

bool WirePixelFormat::operator==(const WirePixelFormat& o) const
{
  return bpp == o.bpp && depth == o.depth && bigEndian == o.bigEndian &&
         trueColour == o.trueColour && redMax == o.redMax && greenMax == o.greenMax &&
         blueMax == o.blueMax && alphaMax == o.alphaMax && redShift == o.redShift &&
         greenShift == o.greenShift && blueShift == o.blueShift && alphaShift == o.alphaShift;
}

std::string WirePixelFormat::toString() const
{
  char text[160];
  snprintf(text, sizeof(text),
           "bpp=%d depth=%d bigEndian=%d trueColour=%d max=%d,%d,%d shift=%d,%d,%d alpha=%d,%d",
           bpp, depth, bigEndian, trueColour, redMax, greenMax, blueMax, redShift, greenShift,
           blueShift, alphaMax, alphaShift);
  return text;
}

} // namespace zortest
