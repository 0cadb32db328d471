#ifndef LIB2_QNUTIL_NAMEDIMAGEPIXELBUFFER_H
#define LIB2_QNUTIL_NAMEDIMAGEPIXELBUFFER_H

#include "lib1/plat/LinkedPtr.h"
#include "lib2/rfb/ManagedPixelBuffer.h"

namespace qnutil {

  // An embedded image by base name, decoded premultiplied into 32-bit
  // pixels at a size. An image that cannot be made is an empty buffer; the
  // reason goes to the "NamedImagePixelBuffer" log.
  class NamedImagePixelBuffer : public rfb::ManagedPixelBuffer {
  public:
    // size (0, 0) means the natural size at the current density.
    NamedImagePixelBuffer(const char* name, rfb::Point size = rfb::Point());

    // The image from the process-wide cache, made on first request and
    // never null. A request without a size reuses only an entry made
    // without one; a request with a size reuses any entry of that size.
    static plat::LinkedPtr<NamedImagePixelBuffer> get(const char* name,
                                                      rfb::Point size = rfb::Point());

    // True when the image was asked for without a size.
    bool naturalSize;
  };

}

#endif
