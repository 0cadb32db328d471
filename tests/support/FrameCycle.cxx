/*
 * Encodes a run of pictures ahead of time and hands out the finished messages by number. The
 * constructor sends the pictures through one set of encoders twice, keeping the second round as
 * the loop, and then checks that the first picture encodes to the loop's bytes again. update()
 * only picks a stored message.
 */
#include "tests/support/FrameCycle.h"

#include "tests/support/Deflater.h"
#include "tests/support/EncoderSet.h"

#include <algorithm>
#include <stdexcept>

namespace zortest {

namespace {

// The default wrap: message type 0, a padding byte and a 16-bit count, then position, size,
// encoding and body of each rectangle.
Bytes updateMessage(int encoding, const std::vector<FrameCycle::Piece>& pieces)
{
  WireWriter out;
  out.u8(0).u8(0).u16(static_cast<unsigned>(pieces.size()));
  for (const FrameCycle::Piece& p : pieces) {
    const Rect& r = p.area;
    out.u16(static_cast<unsigned>(r.x)).u16(static_cast<unsigned>(r.y))
      .u16(static_cast<unsigned>(r.w)).u16(static_cast<unsigned>(r.h))
      .s32(encoding)
      .bytes(p.body);
  }
  return out.take();
}

// The picture's rectangles, row by row.
std::vector<Rect> areas(int width, int height, int side)
{
  if (side <= 0)
    return {Rect{0, 0, width, height}};
  std::vector<Rect> out;
  // Squares at the right and bottom edges are cut to fit: a width of 100 with side 64 gives 64 and
  // 36.
  for (int y = 0; y < height; y += side)
    for (int x = 0; x < width; x += side)
      out.push_back(Rect{x, y, std::min(side, width - x), std::min(side, height - y)});
  return out;
}

} // namespace

FrameCycle::FrameCycle(int encoding, int width, int height, int frames, const WirePixelFormat& pf,
                       bool framed, Wrap wrap, int pieceSide)
{
  if (frames < 1)
    throw std::invalid_argument("a frame cycle needs a frame");
  if (pieceSide < 0)
    throw std::invalid_argument("a frame cycle's pieces need a side");
  if (!wrap)
    wrap = updateMessage;
  Deflater::setReplayable(true);
  const std::vector<Rect> rects = areas(width, height, pieceSide);
  std::vector<Image> pictures;
  for (int i = 0; i < frames; i++)
    pictures.push_back(Image::desktop(width, height, i));
  // The same encoders serve every round, since the loop must start from the state that the first
  // round leaves behind.
  EncoderSet encoders(framed);
  auto encode = [&](const Image& p) {
    std::vector<Piece> pieces;
    for (const Rect& r : rects)
      pieces.push_back({r, encoders.encode(encoding, p, r, pf)});
    return pieces;
  };
  std::vector<std::vector<Piece>> first;
  for (const Image& p : pictures)
    first.push_back(encode(p));
  for (const Image& p : pictures)
    loop_.push_back(std::make_shared<const Bytes>(wrap(encoding, encode(p))));
  if (wrap(encoding, encode(pictures[0])) != *loop_[0])
    throw std::runtime_error("the encoder's state does not come back round");
  for (size_t i = 0; i < first.size(); i++) {
    Bytes message = wrap(encoding, first[i]);
    // Wrapped after the loop's messages, so wrap must depend on its arguments alone. Null saves a
    // second copy of equal bytes.
    first_.push_back(message == *loop_[i] ? nullptr : std::make_shared<const Bytes>(std::move(message)));
  }
}

// With three frames, update(1) is the first round's message if it differs, and update(4) is
// loop_[1]. The reference is valid as long as this object.
const FrameCycle::Message& FrameCycle::update(size_t n) const
{
  if (n < first_.size() && first_[n])
    return first_[n];
  return loop_[n % loop_.size()];
}

} // namespace zortest
