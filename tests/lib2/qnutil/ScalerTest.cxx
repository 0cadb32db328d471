/*
 * Checks the area-averaging scaler on exact pixel values: rounding, formats, colour maps, partial
 * requests and refused input. Most tests build a Fixture, which stores pixels in a source buffer,
 * describes the output to the scaler and then attaches the source; get() and whole() request a
 * rectangle and unpack it to one integer per pixel. referenceScale computes the same result by a
 * plain walk over both grids, for comparison over many ratios. Where a test changes the output
 * format or size later, it calls update() before the next getImage().
 */
#include "lib2/qnutil/Scaler.h"

#include "lib1/plat/Exception.h"
#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/ManagedPixelBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using qnutil::Scaler;
using rfb::ManagedPixelBuffer;
using rfb::PixelFormat;
using rfb::Point;
using rfb::Rect;

namespace {

  // One integer per pixel whatever the format's width, so that a single comparison serves them
  // all.
  typedef std::vector<uint32_t> Pixels;

  // Pixel values as stored, 24-bit ones least significant byte first.
  void storePixels(ManagedPixelBuffer& pb, const Pixels& px) {
    int stride;
    uint8_t* p = pb.getPixelsRW(pb.getRect(), &stride);
    int bytes = pb.getPf().bpp / 8;
    // The index runs on across row ends, which relies on the buffer's rows lying packed.
    for (size_t i = 0; i < px.size(); i++) {
      uint32_t v = px[i];
      if (bytes == 3) {
        for (int b = 0; b < 3; b++) p[i * 3 + b] = static_cast<uint8_t>(v >> (8 * b));
      } else {
        memcpy(p + i * bytes, &v, bytes);  // host order: the tests' formats match it
      }
    }
  }

  Pixels loadPixels(const std::vector<uint8_t>& bytes, int bpp) {
    int n = bpp / 8;
    Pixels px(bytes.size() / n);
    for (size_t i = 0; i < px.size(); i++) {
      // Cleared first, since an 8 or 16-bit pixel fills only part of it and the rest takes part in
      // comparisons.
      uint32_t v = 0;
      if (n == 3)
        v = bytes[i * 3] | bytes[i * 3 + 1] << 8 | bytes[i * 3 + 2] << 16;
      else
        memcpy(&v, bytes.data() + i * n, n);
      px[i] = v;
    }
    return px;
  }

  // A source of w x h pixels and a scaler onto an output of the given size.
  struct Fixture {
    // The output's format, colour map and size are set before setSource(), which chooses the
    // kernel from them; no update() follows here.
    Fixture(const PixelFormat& srcPF, int w, int h, const Pixels& px, const PixelFormat& dstPF,
            Point dstSz, rfb::ColourMap* srcCM = nullptr, rfb::ColourMap* dstCM = nullptr)
      : source(srcPF, Point(w, h), srcCM) {
      storePixels(source, px);
      scaler.dstPF = dstPF;
      scaler.dstCM = dstCM;
      scaler.coords_.dstSz = dstSz;
      scaler.setSource(&source, false);
    }
    // The pixels of r, rows packed.
    Pixels get(const Rect& r) {
      // Sized for rows without gaps, which is how getImage() writes when it is given no stride.
      std::vector<uint8_t> out(static_cast<size_t>(r.width()) * r.height() * scaler.dstPF.bpp / 8);
      scaler.getImage(out.data(), r);
      return loadPixels(out, scaler.dstPF.bpp);
    }
    Pixels whole() { return get(Rect(Point(), scaler.coords_.dstSz)); }

    // Declared before the scaler, which points to it, so that it is destroyed after it.
    ManagedPixelBuffer source;
    Scaler scaler;
  };

  // Grey levels in rgb888 and back: one channel value per pixel.
  Pixels grey(const std::vector<int>& levels) {
    Pixels px;
    // The multiplication copies the level into three bytes: 128 becomes 0x808080.
    for (int v : levels) px.push_back(static_cast<uint32_t>(v * 0x010101));
    return px;
  }

  Pixels randomPixels(size_t n, uint32_t mask, unsigned seed) {
    // A fixed seed gives the same sequence on every run, so a failure can be repeated. The mask
    // clears bits that hold no channel where the output is compared with the input itself.
    std::mt19937 gen(seed);
    Pixels px(n);
    for (uint32_t& p : px) p = gen() & mask;
    return px;
  }

  const PixelFormat rgb888BigEndian(32, 24, true, true, 255, 255, 255, 16, 8, 0);
  const PixelFormat rgb565BigEndian(16, 16, true, true, 31, 63, 31, 11, 5, 0);
  // rgb222 with red and blue exchanged.
  const PixelFormat bgr222(8, 6, false, true, 3, 3, 3, 0, 2, 4);
  const PixelFormat rgb888Packed24(24, 24, false, true, 255, 255, 255, 16, 8, 0);

  // The rounding cases hold for the fixed rgb888 kernel and for the general
  // one (big-endian order), whose channels all reach 255 as well.
  TEST(Scaler, AreaAveragesRoundPerRowThenPerColumn) {
    // Source and output are laid on a common grid. For 2 to 3 pixels it has 6 units: source pixels
    // cover 3 each, output pixels 2, so the middle one takes one unit of 0 and one of 255, and
    // (255 + 1) / 2 gives 128. In "row rounded before column" the rows give (1 + 1) / 2 = 1 and 0,
    // and the column (1 + 1) / 2 = 1, where the plain mean of 0.25 would round to 0.
    struct Case {
      const char* name;
      int w, h;
      std::vector<int> in;
      Point out;
      std::vector<int> expected;
    } cases[] = {
      {"enlarge 0,255 to three", 2, 1, {0, 255}, Point(3, 1), {0, 128, 255}},
      {"reduce 0,255,0 to two", 3, 1, {0, 255, 0}, Point(2, 1), {85, 85}},
      {"row rounded before column", 2, 2, {0, 1, 0, 0}, Point(1, 1), {1}},
      {"one bright corner", 2, 2, {255, 0, 0, 0}, Point(1, 1), {64}},
      {"row mean", 3, 1, {10, 20, 30}, Point(1, 1), {20}},
      {"single pixel fills", 1, 1, {77}, Point(3, 2), {77, 77, 77, 77, 77, 77}},
    };
    for (const PixelFormat& pf : {PixelFormat::rgb888(), rgb888BigEndian}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (pf.bigEndian ? " big-endian" : ""));
        Pixels in = grey(c.in);
        // The levels are built in host order, so both the input and the expected pixels are
        // swapped into the order the format stores.
        if (pf.bigEndian)
          for (uint32_t& p : in) p = rfb::swap32(p);
        Fixture f(pf, c.w, c.h, in, pf, c.out);
        Pixels expected = grey(c.expected);
        if (pf.bigEndian)
          for (uint32_t& p : expected) p = rfb::swap32(p);
        EXPECT_EQ(expected, f.whole());
      }
    }
  }

  TEST(Scaler, SameSizeReproducesEveryFormat) {
    struct Case {
      PixelFormat pf;
      uint32_t mask;
    } cases[] = {
      {PixelFormat::rgb888(), 0xffffff}, {PixelFormat::bgr888(), 0xffffff},
      {PixelFormat::rgb565(), 0xffff},   {PixelFormat::rgb555(), 0x7fff},
      {PixelFormat::rgb222(), 0x3f},     {bgr222, 0x3f},
      {rgb888Packed24, 0xffffff},        {PixelFormat::argb8888(), 0xffffffff},
      {rgb565BigEndian, 0xffff},
    };
    for (const Case& c : cases) {
      char name[PixelFormat::printBufferSize] = "";
      c.pf.print(name);
      SCOPED_TRACE(name);
      // Each mask covers just the bits its format uses, alpha included, because the output is
      // compared with this input bit for bit.
      Pixels in = randomPixels(37 * 23, c.mask, 5);
      Fixture f(c.pf, 37, 23, in, c.pf, Point(37, 23));
      EXPECT_EQ(in, f.whole());
    }
  }

  // The reciprocal keeps 23 bits: exact up to 16743 pixels, one less from
  // 16744 on.
  TEST(Scaler, SameSizeLimitOfTheReciprocal) {
    for (int w : {16743, 16744}) {
      // With one row only the width matters. For 16743 the reciprocal 2^23 / w is cut to 501, and
      // (253 x 16743 + 8371) x 501 / 2^23 is about 253.49. For 16744 it drops to 500, the result
      // is just under 253, and cutting gives 252.
      Fixture f(PixelFormat::rgb888(), w, 1, grey(std::vector<int>(w, 253)),
                PixelFormat::rgb888(), Point(w, 1));
      Pixels out = f.get(Rect(w - 1, 0, w, 1));
      EXPECT_EQ(grey({w == 16743 ? 253 : 252}), out) << w;
    }
  }

  TEST(Scaler, WholeFactorsRepeatBlocks) {
    Pixels in = randomPixels(3 * 2, 0xffffff, 9);
    Fixture f(PixelFormat::rgb888(), 3, 2, in, PixelFormat::rgb888(), Point(9, 8));
    Pixels out = f.whole();
    // The factors are 3 across and 4 down: output column 7 of row 5 must repeat source column 2 of
    // row 1, which is in[5].
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 9; x++) ASSERT_EQ(in[(y / 4) * 3 + x / 3], out[y * 9 + x]) << x << "," << y;
  }

  // Strips, single rows and odd sub-rectangles give the pixels of one
  // whole request, enlarging and reducing, on every kind of kernel.
  TEST(Scaler, PartsEqualTheWhole) {
    rfb::ManagedColourMap palette(256);
    for (int i = 0; i < 256; i++) palette.set(i, rfb::Rgb(i, (i * 7) & 255, 255 - i));
    struct Case {
      const char* name;
      PixelFormat src, dst;
      uint32_t mask;
      rfb::ColourMap* srcCM;
      rfb::ColourMap* dstCM;
    } cases[] = {
      {"rgb888", PixelFormat::rgb888(), PixelFormat::rgb888(), 0xffffff, nullptr, nullptr},
      {"rgb565", PixelFormat::rgb565(), PixelFormat::rgb565(), 0xffff, nullptr, nullptr},
      {"565 to 888", PixelFormat::rgb565(), PixelFormat::rgb888(), 0xffff, nullptr, nullptr},
      {"argb", PixelFormat::argb8888(), PixelFormat::argb8888(), 0xffffffff, nullptr, nullptr},
      {"pal8 to 888", PixelFormat::pal8(), PixelFormat::rgb888(), 0xff, &palette, nullptr},
      {"888 to pal8", PixelFormat::rgb888(), PixelFormat::pal8(), 0xffffff, nullptr, &palette},
    };
    // From 53 x 37 these reduce both ways, enlarge both ways, keep the size, and reduce across
    // while enlarging down.
    const Point sizes[] = {Point(29, 17), Point(101, 83), Point(53, 37), Point(7, 90)};
    for (const Case& c : cases) {
      for (const Point& out : sizes) {
        SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(out.x) + "x" +
                     std::to_string(out.y));
        Fixture f(c.src, 53, 37, randomPixels(53 * 37, c.mask, 11), c.dst, out, c.srcCM, c.dstCM);
        Pixels whole = f.whole();
        for (int strip : {1, 5}) {
          Pixels joined;
          for (int y = 0; y < out.y; y += strip) {
            // The last strip is cut at the bottom edge: 17 rows in strips of 5 end with one of 2
            // rows.
            Pixels part = f.get(Rect(0, y, out.x, std::min(y + strip, out.y)));
            joined.insert(joined.end(), part.begin(), part.end());
          }
          EXPECT_EQ(whole, joined) << "strips of " << strip;
        }
        // Starts inside the picture and stops one column short of the right edge; for 29 x 17 it
        // is columns 9 to 27 of rows 4 to 6.
        Rect sub(out.x / 3, out.y / 4, out.x - 1, out.y / 4 + 3);
        Pixels part = f.get(sub);
        for (int y = 0; y < sub.height(); y++)
          for (int x = 0; x < sub.width(); x++)
            ASSERT_EQ(whole[(sub.tl.y + y) * out.x + sub.tl.x + x], part[y * sub.width() + x]);
      }
    }
  }

  // The scaler as it was first written: a walk along the common grid per
  // output pixel, rounding each source row's mean across and then the mean
  // of the rows. Every request must give exactly its pixels.
  template <class Get, class Pack>
  Pixels referenceScale(const Pixels& in, int sW, int sH, int dW, int dH, Get get, Pack pack) {
    const int recipBits = 23;
    // Multiplying by 2^23 / sW and shifting right by 23 stands in for a division by sW. The
    // quotient is cut, so the result can fall below that of a true division. The 64-bit type keeps
    // the product from overflowing.
    const int64_t recipX = (int64_t(1) << recipBits) / sW;
    const int64_t recipY = (int64_t(1) << recipBits) / sH;
    const int halfX = sW / 2, halfY = sH / 2;
    // Collects three channels per output pixel over all source rows that touch the current output
    // row.
    std::vector<int32_t> acc(static_cast<size_t>(dW) * 3, 0);
    Pixels out;
    // Positions on a vertical grid of sH x dH units, where a source row is dH units high and an
    // output row sH units.
    int sy = 0, dy = 0, srcRow = 0;
    for (int i = 0; i < dH; i++) {
      for (;;) {
        int vert = std::min(sy + dH, dy + sH) - std::max(sy, dy);
        // When an output row ended exactly where a source row did, the walk still stands on that
        // source row. Its overlap with the next output row is 0, and it is skipped.
        if (vert > 0) {
          int sx = 0, dx = 0, px = 0;
          int32_t c[3];
          get(in[srcRow * sW + px], c);
          for (int j = 0; j < dW; j++) {
            const int dEnd = dx + sW;
            int32_t sum[3] = {0, 0, 0};
            for (;;) {
              int overlap = std::min(sx + dW, dEnd) - std::max(sx, dx);
              for (int k = 0; k < 3; k++) sum[k] += c[k] * overlap;
              // A source pixel that reaches to or beyond the end of this output pixel is kept for
              // the next one. In the last output pixel both ends coincide, so the walk stops
              // before reading past the row.
              if (sx + dW >= dEnd) break;
              sx += dW;
              get(in[srcRow * sW + ++px], c);
            }
            // The row's mean is rounded here, before it is weighted by the height it covers;
            // summing unrounded rows would give other pixels.
            for (int k = 0; k < 3; k++)
              acc[j * 3 + k] += static_cast<int32_t>((sum[k] + halfX) * recipX >> recipBits) * vert;
            dx = dEnd;
          }
        }
        // Leaves the source row in place, as the next output row may need the rest of it. When
        // enlarging, one source row can serve several output rows.
        if (sy + dH >= dy + sH) break;
        sy += dH;
        srcRow++;
      }
      for (int j = 0; j < dW; j++) {
        int32_t c[3];
        for (int k = 0; k < 3; k++) {
          c[k] = static_cast<int32_t>((acc[j * 3 + k] + halfY) * recipY >> recipBits);
          // Cleared for the next output row, which starts its sums afresh.
          acc[j * 3 + k] = 0;
        }
        out.push_back(pack(c));
      }
      dy += sH;
    }
    return out;
  }

  TEST(Scaler, EveryRatioAndStripGivesTheFirstVersionsPixels) {
    auto get888 = [](uint32_t v, int32_t* c) {
      for (int k = 0; k < 3; k++) c[k] = static_cast<int32_t>(v >> (16 - 8 * k) & 255);
    };
    auto pack888 = [](const int32_t* c) {
      return static_cast<uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
    };
    auto get565 = [](uint32_t v, int32_t* c) {
      c[0] = static_cast<int32_t>(v >> 11 & 31);
      c[1] = static_cast<int32_t>(v >> 5 & 63);
      c[2] = static_cast<int32_t>(v & 31);
    };
    auto pack565 = [](const int32_t* c) {
      return static_cast<uint32_t>(c[0] << 11 | c[1] << 5 | c[2]);
    };
    auto get565as888 = [&](uint32_t v, int32_t* c) {
      get565(v, c);
      const int max[3] = {31, 63, 31};
      // Widens to 0..255 with rounding: red 1 becomes (255 + 15) / 31 = 8, and the maximum becomes
      // 255.
      for (int k = 0; k < 3; k++) c[k] = (c[k] * 255 + max[k] / 2) / max[k];
    };
    const Point sources[] = {Point(53, 37), Point(64, 48), Point(19, 5)};
    // Taken for both directions, so reductions and enlargements mix. 53 and 48 equal a source
    // side, 47 and 54 miss one by a single pixel, and 106 doubles 53 exactly.
    const int sizes[] = {1, 2, 7, 13, 26, 36, 47, 48, 53, 54, 75, 106, 131};
    for (const Point& src : sources) {
      // The byte of rgb888 that holds no channel is noise, and ignored.
      Pixels in888 = randomPixels(size_t(src.x) * src.y, 0xffffffff, 21);
      Pixels in565 = randomPixels(size_t(src.x) * src.y, 0xffff, 22);
      for (int dW : sizes) {
        for (int dH : sizes) {
          SCOPED_TRACE(std::to_string(src.x) + "x" + std::to_string(src.y) + " to " +
                       std::to_string(dW) + "x" + std::to_string(dH));
          struct Kind {
            const char* name;
            // Initialised in place under C++17, with no copy made, so the scaler's pointer to the
            // source beside it stays valid.
            Fixture f;
            Pixels expected;
          } kinds[] = {
            {"rgb888", Fixture(PixelFormat::rgb888(), src.x, src.y, in888, PixelFormat::rgb888(),
                               Point(dW, dH)),
             referenceScale(in888, src.x, src.y, dW, dH, get888, pack888)},
            {"rgb565", Fixture(PixelFormat::rgb565(), src.x, src.y, in565, PixelFormat::rgb565(),
                               Point(dW, dH)),
             referenceScale(in565, src.x, src.y, dW, dH, get565, pack565)},
            {"565 to 888", Fixture(PixelFormat::rgb565(), src.x, src.y, in565,
                                   PixelFormat::rgb888(), Point(dW, dH)),
             referenceScale(in565, src.x, src.y, dW, dH, get565as888, pack888)},
          };
          for (Kind& k : kinds) {
            // The whole picture is checked first, so a later failure points to the way a request
            // is split and not to the averaging.
            ASSERT_EQ(k.expected, k.f.whole()) << k.name;
            for (int strip : {1, 3, 16}) {
              Pixels joined;
              for (int y = 0; y < dH; y += strip) {
                Pixels part = k.f.get(Rect(0, y, dW, std::min(y + strip, dH)));
                joined.insert(joined.end(), part.begin(), part.end());
              }
              ASSERT_EQ(k.expected, joined) << k.name << ", strips of " << strip;
            }
            // A part away from the left edge, as a window's exposed area.
            Rect sub(dW / 3, dH / 2, std::max(dW / 3 + 1, dW - dW / 5), dH);
            // For 131 x 131 this part is columns 43 to 104 of rows 65 to 130.
            Pixels part = k.f.get(sub);
            for (int y = 0; y < sub.height(); y++)
              for (int x = 0; x < sub.width(); x++)
                ASSERT_EQ(k.expected[(sub.tl.y + y) * dW + sub.tl.x + x], part[y * sub.width() + x])
                  << k.name << " at " << sub.tl.x + x << "," << sub.tl.y + y;
          }
        }
      }
    }
  }

  // A destination stride wider than the rectangle leaves the gaps alone.
  TEST(Scaler, StrideSpacesTheRows) {
    Fixture f(PixelFormat::rgb888(), 2, 2, grey({10, 20, 30, 40}), PixelFormat::rgb888(),
              Point(4, 4));
    // The filler shows up any write between the rows: 3 pixels are wanted from each row of 6.
    std::vector<uint32_t> buf(6 * 2, 0xdeadbeef);
    // The stride counts pixels, so the second row starts at buf[6]. Every source pixel becomes 2 x
    // 2, so columns 1 to 3 show source columns 0, 1 and 1, and rows 1 and 2 show source rows 0 and
    // 1.
    f.scaler.getImage(buf.data(), Rect(1, 1, 4, 3), 6);
    EXPECT_EQ(grey({10, 20, 20}), Pixels(buf.begin(), buf.begin() + 3));
    EXPECT_EQ(0xdeadbeefu, buf[3]);
    EXPECT_EQ(grey({30, 40, 40}), Pixels(buf.begin() + 6, buf.begin() + 9));
  }

  // Equal formats average each channel in its own range; the general
  // kernel goes through 0..255 and rounds differently on narrow channels.
  TEST(Scaler, EqualFormatsStayInTheirChannelRanges) {
    // For "1,1/0,0 into bgr222" the 1s become 85, the rows give 85 and 0, and the column (85 + 1)
    // / 2 = 43. 3 x 43 / 255 is just over one half and rounds to 1, which bgr222 keeps at bit 4.
    struct Case {
      const char* name;
      PixelFormat src, dst;
      int w, h;
      Pixels in;
      Pixels expected;
    } cases[] = {
      {"rgb222 blue 1,0/0,0", PixelFormat::rgb222(), PixelFormat::rgb222(), 2, 2, {1, 0, 0, 0}, {1}},
      // 1 becomes 85; rows 43 and 0, block 22, and 3 x 22 / 255 rounds to 0.
      {"rgb222 into bgr222", PixelFormat::rgb222(), bgr222, 2, 2, {1, 0, 0, 0}, {0}},
      {"rgb222 blue 1,1/0,0", PixelFormat::rgb222(), PixelFormat::rgb222(), 2, 2, {1, 1, 0, 0}, {1}},
      {"rgb222 1,1/0,0 into bgr222", PixelFormat::rgb222(), bgr222, 2, 2, {1, 1, 0, 0}, {1 << 4}},
      // Red 1 and 0 average to 1 on 0..31, green 63 and 0 to 32 on 0..63.
      {"rgb565", PixelFormat::rgb565(), PixelFormat::rgb565(), 2, 1, {1u << 11 | 63u << 5, 0},
       {1u << 11 | 32u << 5}},
      // Through 0..255 red 1 is 8, averages to 4 and maps back to 0.
      {"rgb565 big-endian", rgb565BigEndian, rgb565BigEndian, 2, 1,
       {rfb::swap16(1u << 11 | 63u << 5), 0}, {rfb::swap16(32u << 5)}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Fixture f(c.src, c.w, c.h, c.in, c.dst, Point(1, 1));
      EXPECT_EQ(c.expected, f.whole());
    }
  }

  TEST(Scaler, AlphaIsAveragedOnlyWithinEqualFormats) {
    Fixture f(PixelFormat::argb8888(), 2, 1, {0xff000000, 0x00ffffff}, PixelFormat::argb8888(),
              Point(1, 1));
    // Every channel, alpha included, averages 255 and 0 to (255 + 1) / 2 = 128, or 0x80.
    EXPECT_EQ(Pixels({0x80808080}), f.whole());

    const PixelFormat alpha8(8, 8, false, true, 3, 3, 1, 4, 2, 1, 0, 1);
    // Equal formats are not enough once alpha is present: this pair and the big-endian one below
    // are refused, though argb8888 onto itself works.
    EXPECT_FALSE(Scaler::canScale(alpha8, alpha8));
    EXPECT_FALSE(Scaler::canScale(PixelFormat::argb8888(), PixelFormat::rgb888()));
    EXPECT_FALSE(Scaler::canScale(PixelFormat::rgba8888BigEndian(), PixelFormat::rgba8888BigEndian()));
    // Setting up a pair without a kernel does not throw; the failure comes with the first request
    // that is not empty.
    Fixture g(PixelFormat::argb8888(), 2, 1, {0, 0}, PixelFormat::rgb888(), Point(1, 1));
    uint32_t out = 0;
    EXPECT_THROW(g.scaler.getImage(&out, Rect(0, 0, 1, 1)), plat::AssertionFail);
    // A later update that finds a kernel makes it usable again.
    g.scaler.dstPF = PixelFormat::argb8888();
    g.scaler.update();
    g.scaler.getImage(&out, Rect(0, 0, 1, 1));
    EXPECT_EQ(0u, out);
  }

  TEST(Scaler, PixelsOfThreeBytesAreLeastSignificantFirst) {
    const PixelFormat packed24BigEndian(24, 24, true, true, 255, 255, 255, 16, 8, 0);
    ManagedPixelBuffer src(packed24BigEndian, Point(1, 1));
    int stride;
    uint8_t* p = src.getPixelsRW(src.getRect(), &stride);
    // The first byte is the lowest even though the format says big-endian, so the three read as
    // 0x332211.
    p[0] = 0x11;
    p[1] = 0x22;
    p[2] = 0x33;
    Scaler s;
    s.dstPF = PixelFormat::rgb888();
    s.coords_.dstSz = Point(2, 1);
    s.setSource(&src, false);
    uint32_t out[2] = {0, 0};
    s.getImage(out, Rect(0, 0, 2, 1));
    EXPECT_EQ(0x332211u, out[0]);
    EXPECT_EQ(0x332211u, out[1]);

    s.dstPF = packed24BigEndian;
    s.update();
    uint8_t back[3] = {0, 0, 0};
    // Asks for the second pixel alone, so exactly three bytes may be written, and they must match
    // the source's bytes in order.
    s.getImage(back, Rect(1, 0, 2, 1));
    EXPECT_EQ(0, memcmp(p, back, 3));
  }

  // Colour-mapped pixels are averaged as colours and mapped to the nearest
  // destination entry.
  TEST(Scaler, ColourMapsAverageColours) {
    rfb::ManagedColourMap map(4);
    map.set(0, rfb::Rgb(0, 0, 0));
    map.set(1, rfb::Rgb(200, 100, 0));
    map.set(2, rfb::Rgb(100, 50, 0));
    map.set(3, rfb::Rgb(255, 255, 255));
    Fixture toRgb(PixelFormat::pal8(), 2, 1, {0, 1}, PixelFormat::rgb888(), Point(1, 1), &map);
    // Colours (0, 0, 0) and (200, 100, 0) average to (100, 50, 0). That is entry 2 of the map,
    // whereas averaging the indexes 0 and 1 could never give 2.
    EXPECT_EQ(Pixels({100u << 16 | 50u << 8}), toRgb.whole());
    Fixture toPal(PixelFormat::pal8(), 2, 1, {0, 1}, PixelFormat::pal8(), Point(1, 1), &map, &map);
    EXPECT_EQ(Pixels({2}), toPal.whole());
  }

  TEST(Scaler, KernelNeedsASourceAndSizes) {
    Scaler s;
    s.dstPF = PixelFormat::rgb888();
    s.update();
    EXPECT_FALSE(s.hasScaleFn());
    uint32_t out = 0;
    // Empty requests are quiet whatever the state.
    s.getImage(&out, Rect(0, 0, 0, 5));
    // The right edge lies left of the left edge, which counts as empty too.
    s.getImage(&out, Rect(3, 3, 2, 4));
    EXPECT_THROW(s.getImage(&out, Rect(0, 0, 1, 1)), plat::AssertionFail);

    ManagedPixelBuffer src(PixelFormat::rgb888(), Point(4, 4));
    s.setSource(&src, true);
    // The kernel follows from the formats alone; the accumulator row is still empty because no
    // output width has been set.
    EXPECT_TRUE(s.hasScaleFn());
    EXPECT_EQ(0, s.accumLength());
    s.getImage(&out, Rect(0, 0, 0, 0));

    // A request outside the output would run past the row.
    s.coords_.dstSz = Point(2, 2);
    s.update();
    EXPECT_THROW(s.getImage(&out, Rect(1, 1, 3, 2)), plat::AssertionFail);
  }

  TEST(Scaler, AccumulatorRowOnlyGrows) {
    ManagedPixelBuffer src(PixelFormat::rgb888(), Point(4, 4));
    Scaler s;
    s.coords_.dstSz = Point(10, 3);
    s.setSource(&src, true);
    EXPECT_EQ(10, s.accumLength());
    s.coords_.dstSz = Point(6, 3);
    s.update();
    // The narrower output keeps the longer row, and only a width beyond 10 extends it.
    EXPECT_EQ(10, s.accumLength());
    s.coords_.dstSz = Point(17, 3);
    s.update();
    EXPECT_EQ(17, s.accumLength());
  }

  TEST(Scaler, KernelChoiceStopsOnImpossiblePixelSizes) {
    PixelFormat tiny(4, 4, false, true, 1, 1, 1, 2, 1, 0);
    // Four bits are less than a whole byte, so the index for the source format falls outside 0..3.
    // The text is matched as a regular expression against the child's error output, so rewording
    // the assertion breaks this test.
    EXPECT_DEATH(Scaler::getScaleFn(tiny, PixelFormat::rgb888()),
                 "srcIdx >= 0 && srcIdx <= 3 && dstIdx >= 0 && dstIdx <= 3");
  }

}
