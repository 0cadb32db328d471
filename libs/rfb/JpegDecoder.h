#ifndef LIBS_RFB_JPEGDECODER_H
#define LIBS_RFB_JPEGDECODER_H

#include "lib1/plat/Exception.h"
#include "libs/rfb/Decoder.h"

namespace rfb {

  class JpegDecompressor;

  // "JPEG error: " and the library's text.
  class JpegException : public plat::Exception {
  public:
    explicit JpegException(const char* text);
  };

  // JPEG (21): the rectangle as one JPEG image, decompressed row by row
  // straight from the input's buffer, suspending when the input runs dry.
  class JpegDecoder : public Decoder {
  public:
    explicit JpegDecoder(DecoderBuffer* buffer);
    ~JpegDecoder() override;

    void readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                  const PixelFormat& pf) override;

  private:
    std::unique_ptr<JpegDecompressor> decompressor;
  };

}

#endif
