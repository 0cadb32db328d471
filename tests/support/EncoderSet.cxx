/*
 * Hands each rectangle to the encoder kept for its encoding number, creating it on first use.
 */
#include "tests/support/EncoderSet.h"

#include <stdexcept>

namespace zortest {

Bytes EncoderSet::encode(int encoding, const Image& image, const Rect& r, const WirePixelFormat& pf)
{
  std::unique_ptr<RectEncoder>& e = encoders_[encoding];
  if (!e)
    e = factory_ ? factory_(encoding, framed_) : makeRectEncoder(encoding, framed_);
  if (!e) {
    // The lookup with [] has already inserted an empty entry, which is removed before throwing.
    encoders_.erase(encoding);
    throw std::invalid_argument("no encoder for encoding " + std::to_string(encoding));
  }
  return e->encode(image, r, pf);
}

void EncoderSet::set(int encoding, std::unique_ptr<RectEncoder> encoder)
{
  encoders_[encoding] = std::move(encoder);
}

bool EncoderSet::supports(int encoding)
{
  // Asks only makeRectEncoder(), not a set's own factory.
  return makeRectEncoder(encoding, false) != nullptr;
}

} // namespace zortest
