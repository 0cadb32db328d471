/*
 * Checks the numbered updates a FrameCycle hands out by parsing their headers and comparing their
 * pixels with Image::desktop pictures. The Zlib updates must go in order through one inflate
 * stream, since each carries on from the one before; the raw ones are checked piece by piece. Both
 * tests end by setting Deflater's replayable switch, which belongs to no single object, back to
 * false.
 */
#include "tests/support/Deflater.h"
#include "tests/support/Encodings.h"
#include "tests/support/FrameCycle.h"
#include "tests/support/RectEncoder.h"
#include "tests/support/WireReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace zortest {
namespace {

TEST(FrameCycle, UpdatesComeBackRoundAndInflateAsOneStream)
{
  const int w = 48, h = 32, frames = 3;
  WirePixelFormat pf = WirePixelFormat::rgb888();
  FrameCycle cycle(encoding::Zlib, w, h, frames, pf);
  // Only the first update carries the stream's header.
  EXPECT_NE(*cycle.update(0), *cycle.update(frames));
  // Starts at 1 because update 0 differs from update 3, which takes its place in later rounds.
  for (size_t n = 1; n < 2 * frames; n++)
    EXPECT_EQ(cycle.update(n + frames), cycle.update(n)) << n;

  // One client stream through two and a half rounds sees every picture.
  z_stream zs{};
  ASSERT_EQ(Z_OK, inflateInit(&zs));
  // Integer division gives 7 updates, 0 to 6, so the round starts again at 3 and at 6.
  for (size_t n = 0; n < 5 * frames / 2; n++) {
    WireReader in(*cycle.update(n));
    EXPECT_EQ(0u, in.u8());
    in.skip(1);
    EXPECT_EQ(1u, in.u16());
    // Position and size take two bytes each, high byte first.
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, w, 0, h}), in.bytes(8));
    EXPECT_EQ(encoding::Zlib, in.s32());
    Bytes compressed = in.bytes(in.u32());
    EXPECT_TRUE(in.atEnd());
    Bytes pixels(size_t(w) * h * 4);
    zs.next_in = compressed.data();
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = pixels.data();
    zs.avail_out = static_cast<uInt>(pixels.size());
    ASSERT_EQ(Z_OK, inflate(&zs, Z_SYNC_FLUSH)) << n;
    EXPECT_EQ(0u, zs.avail_in);
    std::vector<uint32_t> expected = packRect(Image::desktop(w, h, int(n % frames)), {0, 0, w, h}, pf);
    // Comparing memory needs a host that stores a uint32_t in the format's byte order.
    ASSERT_EQ(0, memcmp(expected.data(), pixels.data(), pixels.size())) << n;
  }
  inflateEnd(&zs);
  Deflater::setReplayable(false);
}

TEST(FrameCycle, PiecesCoverThePictureRowByRow)
{
  // Sides that do not divide the picture leave narrower pieces at the edges.
  const int w = 40, h = 20, side = 16;
  WirePixelFormat pf = WirePixelFormat::rgb888();
  FrameCycle cycle(encoding::Raw, w, h, 2, pf, false, {}, side);
  // The width of 40 splits into 16, 16 and 8, the height of 20 into 16 and 4.
  const Rect expected[] = {{0, 0, 16, 16}, {16, 0, 16, 16}, {32, 0, 8, 16},
                           {0, 16, 16, 4}, {16, 16, 16, 4}, {32, 16, 8, 4}};
  for (size_t n = 0; n < 2; n++) {
    WireReader in(*cycle.update(n));
    EXPECT_EQ(0u, in.u8());
    in.skip(1);
    ASSERT_EQ(6u, in.u16());
    for (const Rect& r : expected) {
      EXPECT_EQ((Bytes{uint8_t(r.x >> 8), uint8_t(r.x), uint8_t(r.y >> 8), uint8_t(r.y),
                       uint8_t(r.w >> 8), uint8_t(r.w), uint8_t(r.h >> 8), uint8_t(r.h)}),
                in.bytes(8));
      EXPECT_EQ(encoding::Raw, in.s32());
      std::vector<uint32_t> pixels = packRect(Image::desktop(w, h, int(n)), r, pf);
      Bytes body = in.bytes(pixels.size() * 4);
      ASSERT_EQ(0, memcmp(pixels.data(), body.data(), body.size())) << n;
    }
    EXPECT_TRUE(in.atEnd());
  }
  Deflater::setReplayable(false);
}

} // namespace
} // namespace zortest
