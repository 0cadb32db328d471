#ifndef TESTS_SUPPORT_FRAMECYCLE_H
#define TESTS_SUPPORT_FRAMECYCLE_H

#include "tests/support/Image.h"
#include "tests/support/WirePixelFormat.h"
#include "tests/support/WireWriter.h"

#include <functional>
#include <memory>
#include <vector>

namespace zortest {

// Pre-encoded full-picture updates for measuring frame rates: distinct
// desktop pictures (Image::desktop) in one encoding, the n-th update of a
// connection being update(n), a whole update message of one rectangle, or
// of squares of a given side row by row (by default a plain connection's
// FramebufferUpdate; a framed connection gives its encoders and its own
// form of the message), so that serving one costs neither encoding nor
// copying. The first round may differ from the later ones (a
// zlib stream's header); from the second round on the updates repeat,
// which needs compression streams whose pieces do not refer back: making
// one switches every Deflater of the process to replayable pieces.
class FrameCycle {
public:
  // A rectangle of the update and its encoded body.
  struct Piece {
    Rect area;
    Bytes body;
  };
  // The whole update message of the given rectangles.
  using Wrap = std::function<Bytes(int encoding, const std::vector<Piece>& pieces)>;

  // Throws std::runtime_error when the encoder's state does not come back
  // round, std::invalid_argument for an encoding without an encoder.
  // pieceSide 0: the picture in one rectangle.
  FrameCycle(int encoding, int width, int height, int frames, const WirePixelFormat& pf,
             bool framed = false, Wrap wrap = {}, int pieceSide = 0);

  using Message = std::shared_ptr<const Bytes>;
  const Message& update(size_t n) const;

private:
  std::vector<Message> first_; // null where the first round's update is the loop's
  std::vector<Message> loop_;
};

} // namespace zortest

#endif
