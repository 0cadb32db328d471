#include "libs/rfb/RawDecoder.h"

#include "lib1/rdr/InStream.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/ProtocolError.h"

#include <algorithm>

namespace rfb {

  RawDecoder::RawDecoder(DecoderBuffer* b) : buffer(b), rowsDone(0) {}

  void RawDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                            const PixelFormat& pf) {
    readRaw(r, is, handler, pf);
  }

  void RawDecoder::readRaw(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                           const PixelFormat& pf) {
    int w = r.width(), h = r.height();
    size_t bpp = static_cast<size_t>(pf.bpp / 8);
    // An empty rectangle has no body; without this the strip size below
    // would divide by zero.
    if (w <= 0 || h <= 0) {
      rowsDone = 0;
      return;
    }
    if (bpp == 0 || pf.bpp % 8 != 0) throw ProtocolError("bad pixel size %d", pf.bpp);

    size_t rowBytes = static_cast<size_t>(w) * bpp;
    size_t whole = rowBytes * static_cast<size_t>(h);
    buffer->grow(std::max(std::min(static_cast<size_t>(buffer->stripLimit), whole), rowBytes));
    int rowsPerStrip = static_cast<int>(buffer->size() / bpp / static_cast<size_t>(w));

    FullFramePixelBuffer* pb = handler->renderBuffer;
    while (rowsDone < h) {
      int rows = std::min(h - rowsDone, rowsPerStrip);
      if (!reader.busy())
        reader.init(is, static_cast<int>(rowBytes * static_cast<size_t>(rows)), buffer->data());
      const uint8_t* pixels = reader.read(is);
      Rect strip(r.tl.x, r.tl.y + rowsDone, r.br.x, r.tl.y + rowsDone + rows);
      struct Finish {
        rdr::InStream* is;
        ByteReader& reader;
        ~Finish() {
          is->setCheckpoint();
          reader.reset();
        }
      } finish{is, reader};
      pb->imageRect(strip, pixels, w);
      handler->rectDamaged(strip);
      rowsDone += rows;
    }
    rowsDone = 0;
  }

}
