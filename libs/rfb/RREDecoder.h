#ifndef LIBS_RFB_RREDECODER_H
#define LIBS_RFB_RREDECODER_H

#include "libs/rfb/Decoder.h"

#include <cstdint>

namespace rfb {

  // RRE (2): a background and solid subrectangles, each filled, reported
  // and checkpointed on its own.
  class RREDecoder : public Decoder {
  public:
    explicit RREDecoder(DecoderBuffer* buffer);

    void readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                  const PixelFormat& pf) override;

  private:
    template <int N> void readBody(const Rect& r, rdr::InStream* is, RenderingHandler* handler);

    DecoderBuffer* buffer;
    uint32_t remaining;  // subrectangles to read; 0: a header is next
  };

}

#endif
