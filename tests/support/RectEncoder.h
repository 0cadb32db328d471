#ifndef TESTS_SUPPORT_RECTENCODER_H
#define TESTS_SUPPORT_RECTENCODER_H

#include "tests/support/Image.h"
#include "tests/support/WirePixelFormat.h"

#include <memory>

namespace zortest {

// One rectangle encoding of the server side. encode() returns the bytes
// that follow the rectangle header on the wire, in the given pixel format.
// Encoders with a compression stream keep it from rectangle to rectangle,
// so one object serves one connection.
class RectEncoder {
public:
  virtual ~RectEncoder() = default;
  virtual Bytes encode(const Image& image, const Rect& r, const WirePixelFormat& pf) = 0;
};

// The stateless encodings as plain functions.
Bytes encodeRaw(const Image& image, const Rect& r, const WirePixelFormat& pf);
Bytes encodeRre(const Image& image, const Rect& r, const WirePixelFormat& pf);
enum class HextileMode { Auto, RawTiles };
Bytes encodeHextile(const Image& image, const Rect& r, const WirePixelFormat& pf,
                    HextileMode mode = HextileMode::Auto);
// One JPEG image of the rectangle (no length field): baseline RGB as
// servers send it, or the kinds a client must refuse or read whole.
enum class JpegKind { Baseline, Greyscale, Progressive };
Bytes encodeJpeg(const Image& image, const Rect& r, int quality = 90,
                 JpegKind kind = JpegKind::Baseline);
Bytes encodeCopyRect(int srcX, int srcY);
// Body of the Cursor pseudo-encoding: the pixels in pf, then the mask,
// where a pixel is visible when its alpha is at least 128.
Bytes encodeCursor(const Image& cursor, const WirePixelFormat& pf);

// The pixel values of a rectangle, row by row.
std::vector<uint32_t> packRect(const Image& image, const Rect& r, const WirePixelFormat& pf);

// An encoder object for a rectangle encoding (Raw, RRE, Hextile, Zlib, TRLE,
// ZRLE, JPEG, JRLE); null for any other number. framed: the rectangle travels
// as its own framed message, which drops the length field of Zlib and ZRLE.
std::unique_ptr<RectEncoder> makeRectEncoder(int encoding, bool framed);

} // namespace zortest

#endif
