/*
 * Cuts a rectangle into bands of 16 rows and each band, left to right, into segments, written as a
 * 16-bit width, a kind byte (0 JPEG, 1 ZRLE) and the coded pixels.
 */
#include "tests/support/JrleEncoder.h"

#include <algorithm>
#include <set>

namespace zortest {

namespace {

// Counts distinct colours, ignoring alpha, and gives up past stopAt, so the result is at most
// stopAt + 1.
size_t colourCount(const Image& image, const Rect& r, size_t stopAt)
{
  std::set<uint32_t> colours;
  for (int y = r.y; y < r.y + r.h; y++)
    for (int x = r.x; x < r.x + r.w && colours.size() <= stopAt; x++) {
      const Rgba& p = image.at(x, y);
      colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
    }
  return colours.size();
}

} // namespace

// The width must fit the u16 sent with each segment, and at 0 encode's inner loop would never
// advance.
JrleEncoder::JrleEncoder(JrleMode mode, int segmentWidth, int quality)
  : mode_(mode), segmentWidth_(std::clamp(segmentWidth, 1, 65535)), quality_(quality), zrle_(true)
{
}

Bytes JrleEncoder::encode(const Image& image, const Rect& r, const WirePixelFormat& pf)
{
  WireWriter out;
  for (int top = r.y; top < r.y + r.h; top += 16) {
    int bandHeight = std::min(16, r.y + r.h - top);
    bool jpeg = true;
    for (int left = r.x; left < r.x + r.w; left += segmentWidth_) {
      // A rectangle 150 pixels wide at segment width 64 gives segments of 64, 64 and 22.
      Rect seg{left, top, std::min(segmentWidth_, r.x + r.w - left), bandHeight};
      switch (mode_) {
      case JrleMode::Auto: jpeg = colourCount(image, seg, 32) > 32; break;
      case JrleMode::Jpeg: jpeg = true; break;
      case JrleMode::Zrle: jpeg = false; break;
      case JrleMode::Alternate: break;
      }
      out.u16(static_cast<unsigned>(seg.w)).u8(jpeg ? 0 : 1);
      out.bytes(jpeg ? encodeJpeg(image, seg, quality_) : zrle_.encode(image, seg, pf));
      if (mode_ == JrleMode::Alternate)
        jpeg = !jpeg;
    }
  }
  return out.take();
}

} // namespace zortest
