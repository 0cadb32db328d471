#include "tests/support/FrameCycle.h"

#include "tests/support/Deflater.h"
#include "tests/support/EncoderSet.h"

#include <stdexcept>

namespace zortest {

namespace {

Bytes updateMessage(int encoding, const Rect& r, const Bytes& body)
{
  return WireWriter()
    .u8(0).u8(0).u16(1)
    .u16(static_cast<unsigned>(r.x)).u16(static_cast<unsigned>(r.y))
    .u16(static_cast<unsigned>(r.w)).u16(static_cast<unsigned>(r.h))
    .s32(encoding)
    .bytes(body)
    .take();
}

} // namespace

FrameCycle::FrameCycle(int encoding, int width, int height, int frames, const WirePixelFormat& pf,
                       bool framed, Wrap wrap)
{
  if (frames < 1)
    throw std::invalid_argument("a frame cycle needs a frame");
  if (!wrap)
    wrap = updateMessage;
  Deflater::setReplayable(true);
  Rect area{0, 0, width, height};
  std::vector<Image> pictures;
  for (int i = 0; i < frames; i++)
    pictures.push_back(Image::desktop(width, height, i));
  EncoderSet encoders(framed);
  std::vector<Bytes> first;
  for (const Image& p : pictures)
    first.push_back(encoders.encode(encoding, p, area, pf));
  for (const Image& p : pictures)
    loop_.push_back(std::make_shared<const Bytes>(
      wrap(encoding, area, encoders.encode(encoding, p, area, pf))));
  if (wrap(encoding, area, encoders.encode(encoding, pictures[0], area, pf)) != *loop_[0])
    throw std::runtime_error("the encoder's state does not come back round");
  for (size_t i = 0; i < first.size(); i++) {
    Bytes message = wrap(encoding, area, first[i]);
    first_.push_back(message == *loop_[i] ? nullptr : std::make_shared<const Bytes>(std::move(message)));
  }
}

const FrameCycle::Message& FrameCycle::update(size_t n) const
{
  if (n < first_.size() && first_[n])
    return first_[n];
  return loop_[n % loop_.size()];
}

} // namespace zortest
