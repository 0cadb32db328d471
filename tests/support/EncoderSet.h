#ifndef TESTS_SUPPORT_ENCODERSET_H
#define TESTS_SUPPORT_ENCODERSET_H

#include "tests/support/RectEncoder.h"

#include <functional>
#include <map>

namespace zortest {

// The encoders of one connection, made on first use, so that each
// compression stream runs on from rectangle to rectangle as the client's
// decoder expects.
class EncoderSet {
public:
  using Factory = std::function<std::unique_ptr<RectEncoder>(int encoding, bool framed)>;
  // An empty factory means makeRectEncoder.
  explicit EncoderSet(bool framed, Factory factory = {})
    : framed_(framed), factory_(std::move(factory)) {}

  // Throws std::invalid_argument for a number no encoder exists for.
  Bytes encode(int encoding, const Image& image, const Rect& r, const WirePixelFormat& pf);
  // Replaces the encoder of a number, e.g. to force a tile subencoding.
  void set(int encoding, std::unique_ptr<RectEncoder> encoder);
  static bool supports(int encoding);

private:
  bool framed_;
  Factory factory_;
  std::map<int, std::unique_ptr<RectEncoder>> encoders_;
};

} // namespace zortest

#endif
