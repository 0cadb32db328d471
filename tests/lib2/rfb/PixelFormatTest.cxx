/*
 * Pins down how a pixel layout is read from and written to its 16-byte wire form, compared,
 * validated, parsed from a name and printed, and how single pixels convert to and from colours.
 * The tests build a format from wire bytes, a name or a preset, then look at its fields or at a
 * converted value. No pixel buffer takes part, and the tests share no state beyond two small
 * helpers and a one-entry colour map.
 */
#include "lib2/rfb/PixelFormat.h"

#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rfb::PixelFormat;
using rfb::Rgba;

namespace {

  // Pads the list with zeros to the 16 bytes of a wire format, so a test may stop early and leave
  // the alpha fields at the end as zero.
  PixelFormat readFrom(std::vector<uint8_t> bytes) {
    bytes.resize(16, 0);
    rdr::MemInStream in(bytes.data(), bytes.size());
    PixelFormat pf;
    pf.read(&in);
    return pf;
  }

  std::string printed(const PixelFormat& pf) {
    // The buffer has to start as an empty string because print appends to what is already there.
    char buf[PixelFormat::printBufferSize] = "";
    pf.print(buf);
    return buf;
  }

  struct SingleEntryMap : public rfb::ColourMap {
    void lookup(int, rfb::Rgb* out) const override { *out = rfb::Rgb(10, 20, 30); }
    int size() const override { return 1; }
  };

}

TEST(PixelFormat, ReadDecidesWhetherAlphaIsReal) {
  PixelFormat rgb = readFrom({32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0});
  EXPECT_TRUE(rgb.equal(PixelFormat::rgb888()));
  EXPECT_EQ(0, rgb.alphaMax);

  // Four maxima of 255 take 32 bits, which the depth of 32 can hold, so the alpha fields count.
  PixelFormat argb = readFrom({32, 32, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 24, 0, 255});
  EXPECT_TRUE(argb.equal(PixelFormat::argb8888()));

  // Bits of the four maxima exceed the depth: the alpha fields are padding.
  PixelFormat dropped = readFrom({32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 24, 0, 255});
  EXPECT_EQ(0, dropped.alphaMax);
  EXPECT_EQ(0, dropped.alphaShift);

  // The flag bytes 7 and 9 read as true, since a flag need not be exactly 1. The alpha shift of 12
  // comes with a zero maximum from the padding, so it is cleared as well.
  PixelFormat noMax = readFrom({16, 16, 7, 9, 0, 31, 0, 63, 0, 31, 11, 5, 0, 12});
  EXPECT_TRUE(noMax.bigEndian);
  EXPECT_TRUE(noMax.trueColour);
  EXPECT_EQ(0, noMax.alphaShift);
}

TEST(PixelFormat, WriteGivesTheWireBytes) {
  rdr::MemOutStream out;
  PixelFormat::rgba8888BigEndian().write(&out);
  std::vector<uint8_t> bytes(out.data(), out.data() + out.length());
  // In order: bpp, depth, the two flags, three 16-bit maxima with the high byte first, three
  // shifts, then the alpha shift and the 16-bit alpha maximum.
  EXPECT_EQ((std::vector<uint8_t>{32, 32, 1, 1, 0, 255, 0, 255, 0, 255, 24, 16, 8, 0, 0, 255}), bytes);
  EXPECT_TRUE(readFrom(bytes).equal(PixelFormat::rgba8888BigEndian()));
}

TEST(PixelFormat, Equal) {
  PixelFormat a = PixelFormat::pal8(), b = PixelFormat::pal8();
  // Byte order and shifts carry no meaning for a colour-mapped format, so differences there must
  // not make two such formats unequal.
  b.bigEndian = true;
  b.redShift = 5;
  EXPECT_TRUE(a.equal(b));
  PixelFormat c = PixelFormat::argb8888();
  c.alphaShift = 0;
  EXPECT_FALSE(c.equal(PixelFormat::argb8888()));
  PixelFormat d = PixelFormat::rgb565();
  // With 16-bit true colour the byte order changes the stored pixel, so here it does count.
  d.bigEndian = true;
  EXPECT_FALSE(d.equal(PixelFormat::rgb565()));
}

TEST(PixelFormat, Validity) {
  struct Case {
    int bpp, depth;
    bool trueColour, valid;
  } cases[] = {
    {8, 8, false, true}, {32, 24, true, true}, {16, 16, false, false}, {8, 0, true, false},
    {8, 9, true, false}, {12, 12, true, false}, {24, 24, true, true}, {32, 32, true, true},
  };
  for (const Case& c : cases) {
    // The maxima and shifts are the same for each case, so the verdict can depend only on bpp,
    // depth and the colour flag: 8/9 fails for a depth above bpp, and 12/12 for its pixel size.
    PixelFormat pf(c.bpp, c.depth, false, c.trueColour, 1, 1, 1, 2, 1, 0);
    EXPECT_EQ(c.valid, pf.depthAndBppAreValid()) << c.bpp << "/" << c.depth;
  }
}

TEST(PixelFormat, ToNativeEndian) {
  PixelFormat pf = PixelFormat::rgba8888BigEndian();
  // Reversing four bytes turns each shift s of a byte-wide channel into 24 - s, so 24, 16, 8, 0
  // become 0, 8, 16, 24. The expected values assume a little-endian host.
  EXPECT_TRUE(pf.toNativeEndian());
  EXPECT_FALSE(pf.bigEndian);
  EXPECT_EQ(0, pf.redShift);
  EXPECT_EQ(8, pf.greenShift);
  EXPECT_EQ(16, pf.blueShift);
  EXPECT_EQ(24, pf.alphaShift);

  PixelFormat be565 = PixelFormat::rgb565();
  be565.bigEndian = true;
  PixelFormat copy = be565;
  // Green covers bits 5 to 10 and so straddles both bytes; once swapped, no single shift can
  // describe it. The call reports failure and leaves the format as it was.
  EXPECT_FALSE(be565.toNativeEndian());
  EXPECT_TRUE(be565.equal(copy));
  EXPECT_TRUE(be565.bigEndian);
}

TEST(PixelFormat, Parse) {
  // Digits give channel widths from the top bit down: BGR233 puts two bits of blue at 6, green at
  // 3 and red at 0. Case is ignored, and so is the tail of PAL8x, but a fourth digit, a zero width
  // or a missing digit is refused. The -1 entries are never compared.
  struct Case {
    const char* name;
    bool ok;
    int depth, bpp;
    bool trueColour;
    int redMax, greenMax, blueMax, redShift, greenShift, blueShift;
  } cases[] = {
    {"pal4", true, 4, 8, false, -1, -1, -1, -1, -1, -1},
    {"PAL8x", true, 8, 8, false, -1, -1, -1, -1, -1, -1},
    {"BGR233", true, 8, 8, true, 7, 7, 3, 0, 3, 6},
    {"rgb888", true, 24, 32, true, 255, 255, 255, 16, 8, 0},
    {"rgb565", true, 16, 16, true, 31, 63, 31, 11, 5, 0},
    {"rgb999", true, 27, 32, true, 511, 511, 511, 18, 9, 0},
    {"pal0", false, 0, 0, false, 0, 0, 0, 0, 0, 0},
    {"pal9", false, 0, 0, false, 0, 0, 0, 0, 0, 0},
    {"pal", false, 0, 0, false, 0, 0, 0, 0, 0, 0},
    {"rgb5650", false, 0, 0, false, 0, 0, 0, 0, 0, 0},
    {"rgb505", false, 0, 0, false, 0, 0, 0, 0, 0, 0},
    {"xyz123", false, 0, 0, false, 0, 0, 0, 0, 0, 0},
    {"rgb56", false, 0, 0, false, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from a format with alpha lets the loop see that a successful parse leaves the alpha
    // maximum at 255.
    PixelFormat pf = PixelFormat::argb8888();
    ASSERT_EQ(c.ok, pf.parse(c.name)) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(c.depth, pf.depth) << c.name;
    EXPECT_EQ(c.bpp, pf.bpp) << c.name;
    EXPECT_EQ(c.trueColour, pf.trueColour) << c.name;
    EXPECT_FALSE(pf.bigEndian);
    EXPECT_EQ(255, pf.alphaMax) << "alpha is never touched";
    if (!c.trueColour) continue;
    EXPECT_EQ(c.redMax, pf.redMax) << c.name;
    EXPECT_EQ(c.greenMax, pf.greenMax) << c.name;
    EXPECT_EQ(c.blueMax, pf.blueMax) << c.name;
    EXPECT_EQ(c.redShift, pf.redShift) << c.name;
    EXPECT_EQ(c.greenShift, pf.greenShift) << c.name;
    EXPECT_EQ(c.blueShift, pf.blueShift) << c.name;
  }
}

TEST(PixelFormat, Print) {
  EXPECT_EQ("depth 16 (16 bpp) little-endian rgb565", printed(PixelFormat::rgb565()));
  EXPECT_EQ("depth 8 (8 bpp) bgr233", printed(PixelFormat()));
  EXPECT_EQ("depth 24 (32 bpp) little-endian rgb888", printed(PixelFormat::rgb888()));
  EXPECT_EQ("depth 24 (32 bpp) little-endian bgr888", printed(PixelFormat::bgr888()));
  EXPECT_EQ("depth 32 (32 bpp) little-endian rgb max 255,255,255 shift 16,8,0 alpha max 255 shift 24",
            printed(PixelFormat::argb8888()));
  EXPECT_EQ("depth 8 (8 bpp) colour-map", printed(PixelFormat::pal8()));
  EXPECT_EQ("depth 32 (32 bpp) big-endian rgb max 255,255,255 shift 24,16,8 alpha max 255 shift 0",
            printed(PixelFormat::rgba8888BigEndian()));

  // Appends, and never runs past the buffer.
  char buf[PixelFormat::printBufferSize];
  // Leaves 39 free characters plus the terminator, less than the argb8888 text needs, so the
  // result must be cut exactly at the last usable character.
  memset(buf, 'x', sizeof(buf) - 40);
  buf[sizeof(buf) - 40] = '\0';
  PixelFormat::argb8888().print(buf);
  EXPECT_EQ(sizeof(buf) - 1, strlen(buf));
}

TEST(PixelFormat, SinglePixelConversions) {
  Rgba c;
  PixelFormat::rgb565().pixelToRgba(31, &c, nullptr);
  EXPECT_EQ(Rgba(0, 0, 255, 255), c);
  EXPECT_EQ(31u << 11, PixelFormat::rgb565().rgbaToPixel(Rgba(255, 0, 0, 255), nullptr));

  SingleEntryMap map;
  PixelFormat::pal8().pixelToRgba(0, &c, &map);
  EXPECT_EQ(Rgba(10, 20, 30, 255), c);

  // Byte order: the same colour in a big-endian layout is the swapped value.
  PixelFormat be = PixelFormat::rgba8888BigEndian();
  // Red sits at shift 24 in the big-endian layout, giving 0x01020304, which is byte-swapped to
  // 0x04030201 in a little-endian host's integer.
  uint32_t v = be.rgbaToPixel(Rgba(1, 2, 3, 4), nullptr);
  EXPECT_EQ(0x04030201u, v);
  be.pixelToRgba(v, &c, nullptr);
  EXPECT_EQ(Rgba(1, 2, 3, 4), c);

  // No alpha channel: alpha reads as opaque and is not stored.
  PixelFormat::rgb888().pixelToRgba(0x123456, &c, nullptr);
  EXPECT_EQ(Rgba(0x12, 0x34, 0x56, 255), c);
  EXPECT_EQ(0x123456u, PixelFormat::rgb888().rgbaToPixel(Rgba(0x12, 0x34, 0x56, 200), nullptr));

  // Shifts from the wire beyond the pixel move everything out, harmlessly.
  PixelFormat wild(32, 24, false, true, 255, 255, 255, 200, 8, 0);
  // If the shift of 200 were merely reduced modulo 32, it would become 8 and red would read as
  // 255, so a zero shows that the range is handled.
  wild.pixelToRgba(0xFFFFFF, &c, nullptr);
  EXPECT_EQ(0, c.r);
}

TEST(PixelFormat, AlignChannelsToBytes) {
  PixelFormat pf = PixelFormat::rgb565();
  // Each channel moves to a byte of its own in a 32-bit pixel, while its maximum stays: red still
  // runs to 31, and the depth remains 16.
  pf.alignChannelsToBytes();
  EXPECT_EQ(32, pf.bpp);
  EXPECT_EQ(16, pf.depth);
  EXPECT_EQ(16, pf.redShift);
  EXPECT_EQ(8, pf.greenShift);
  EXPECT_EQ(0, pf.blueShift);
  EXPECT_EQ(31, pf.redMax);
}

TEST(PixelFormat, DivRound) {
  EXPECT_EQ(4, rfb::divRound(7, 2));
  // A zero divisor yields 0 instead of a division fault.
  EXPECT_EQ(0, rfb::divRound(7, 0));
}
