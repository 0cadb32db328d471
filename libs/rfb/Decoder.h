#ifndef LIBS_RFB_DECODER_H
#define LIBS_RFB_DECODER_H

#include "lib1/plat/MBuf.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rdr { class InStream; }

namespace rfb {

  class PixelFormat;
  class RenderingHandler;
  struct Rect;

  // Scratch memory that all decoders of one connection share; its content
  // means something only within one call of one decoder.
  class DecoderBuffer {
  public:
    DecoderBuffer() : stripLimit(16384) {}
    // At least n bytes. Growing replaces the array; old bytes are not kept.
    uint8_t* grow(size_t n);
    size_t size() const { return static_cast<size_t>(buffer.length()); }
    uint8_t* data() { return buffer.data(); }

    int stripLimit;
    plat::MBuf<unsigned char> buffer;
  };

  // Reads one rectangle body of its encoding into the handler's buffer.
  // When input runs short, rdr::BlockException leaves the call with the
  // input rewound to the last checkpoint; the caller repeats the call with
  // the same arguments once more data is there, and the decoder continues
  // where it stopped, never drawing or reporting a piece twice.
  class Decoder {
  public:
    virtual ~Decoder() {}
    virtual void readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                          const PixelFormat& pf) = 0;
  };

  typedef std::unique_ptr<Decoder> (*DecoderFactory)(DecoderBuffer* buffer);

  void registerDecoder(int encoding, DecoderFactory factory);
  // Null when the encoding has no factory.
  std::unique_ptr<Decoder> createDecoder(int encoding, DecoderBuffer* buffer);
  void registerBuiltinDecoders();
  // Appends the SetEncodings order of the registered encodings: the
  // preferred one, CopyRect, the preferred one's family, then the rest,
  // highest numbers first.
  void orderedEncodings(int preferred, bool includeCopyRect, std::vector<int>& list);

}

#endif
