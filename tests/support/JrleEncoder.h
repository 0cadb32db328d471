#ifndef TESTS_SUPPORT_JRLEENCODER_H
#define TESTS_SUPPORT_JRLEENCODER_H

#include "tests/support/ZrleEncoder.h"

namespace zortest {

// How JRLE segments are coded: Auto sends a segment with few colours as
// ZRLE and any other as JPEG; Alternate starts each band with JPEG and
// switches kind from segment to segment.
enum class JrleMode { Auto, Jpeg, Zrle, Alternate };

// JRLE (22): bands of 16 rows, each cut into segments of at most
// segmentWidth pixels that are a JPEG image or ZRLE data with a u32 length
// on the encoder's own zlib stream.
class JrleEncoder : public RectEncoder {
public:
  explicit JrleEncoder(JrleMode mode = JrleMode::Auto, int segmentWidth = 64, int quality = 90);
  Bytes encode(const Image& image, const Rect& r, const WirePixelFormat& pf) override;

private:
  JrleMode mode_;
  int segmentWidth_;
  int quality_;
  ZrleEncoder zrle_;
};

} // namespace zortest

#endif
