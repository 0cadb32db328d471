#ifndef TESTS_SUPPORT_ZRLEENCODER_H
#define TESTS_SUPPORT_ZRLEENCODER_H

#include "tests/support/Deflater.h"
#include "tests/support/TrleEncoder.h"

namespace zortest {

// ZRLE (16): 64 x 64 TRLE tiles through the connection's one zlib stream,
// behind a u32 length unless the rectangle travels framed.
class ZrleEncoder : public RectEncoder {
public:
  explicit ZrleEncoder(bool withLength = true, TileMode mode = TileMode::Auto,
                       int level = Z_DEFAULT_COMPRESSION);
  Bytes encode(const Image& image, const Rect& r, const WirePixelFormat& pf) override;

private:
  bool withLength_;
  TrleEncoder tiles_;
  Deflater deflater_;
};

} // namespace zortest

#endif
