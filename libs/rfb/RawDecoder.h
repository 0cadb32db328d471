#ifndef LIBS_RFB_RAWDECODER_H
#define LIBS_RFB_RAWDECODER_H

#include "lib1/rdr/ByteReader.h"
#include "libs/rfb/Decoder.h"

namespace rfb {

  // Raw (0): rows of pixels drawn in strips of whole rows that fit the
  // shared buffer (or read straight into the framebuffer), each strip
  // drawn, reported and checkpointed once.
  class RawDecoder : public Decoder {
  public:
    explicit RawDecoder(DecoderBuffer* buffer);

    void readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                  const PixelFormat& pf) override;

  protected:
    // The Raw body of r, read from is; rows read straight into the
    // framebuffer go in strips of about directStrip bytes.
    void readRaw(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                 const PixelFormat& pf, size_t directStrip);

    DecoderBuffer* buffer;

  private:
    int rowsDone;
    rdr::ByteReader reader;
    // The strip under way is read straight into the framebuffer.
    bool readerDirect;
  };

}

#endif
