#include "libs/rfb/RawDecoder.h"

#include "lib1/rdr/InStream.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/ProtocolError.h"

#include <algorithm>
#include <cstring>

namespace rfb {

  RawDecoder::RawDecoder(DecoderBuffer* b) : buffer(b), rowsDone(0), readerDirect(false) {}

  void RawDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                            const PixelFormat& pf) {
    readRaw(r, is, handler, pf, static_cast<size_t>(buffer->stripLimit));
  }

  void RawDecoder::readRaw(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                           const PixelFormat& pf, size_t directStrip) {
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
    FullFramePixelBuffer* pb = handler->renderBuffer;
    // Rows that lie back to back in the framebuffer, in its own format, are
    // read straight into it.
    int stride = 0;
    bool direct = pb->getPf().equal(pf) && pb->getRect().encloses(r);
    if (direct) {
      pb->getPixelsRW(r, &stride);
      direct = stride == w;
    }
    size_t stripBytes = direct ? directStrip : static_cast<size_t>(buffer->stripLimit);
    int rowsPerStrip = static_cast<int>(std::max<size_t>(std::min(stripBytes, whole) / rowBytes, 1));
    if (!direct) {
      buffer->grow(static_cast<size_t>(rowsPerStrip) * rowBytes);
      rowsPerStrip = static_cast<int>(buffer->size() / bpp / static_cast<size_t>(w));
    }

    while (rowsDone < h) {
      int rows = std::min(h - rowsDone, rowsPerStrip);
      // A strip under way keeps its rows, whatever the buffer is now.
      if (reader.busy()) {
        size_t length = static_cast<size_t>(reader.size());
        if (length % rowBytes != 0 || length / rowBytes > static_cast<size_t>(h - rowsDone))
          throw ProtocolError("pixel format changed within a Raw rectangle");
        rows = static_cast<int>(length / rowBytes);
      }
      Rect strip(r.tl.x, r.tl.y + rowsDone, r.br.x, r.tl.y + rowsDone + rows);
      int length = static_cast<int>(rowBytes * static_cast<size_t>(rows));
      const uint8_t* pixels = nullptr;
      if (!reader.busy()) {
        readerDirect = direct;
        reader.init(is, length, direct ? pb->getPixelsRW(strip, &stride) : buffer->data());
      } else if (readerDirect) {
        // While the strip waited for input the window may have replaced
        // the buffer (a new size, scaling turned on or off): the rows read
        // so far were carried over to the buffer there now, where the rest
        // follows them, or through the shared buffer seeded with them.
        int here = 0;
        uint8_t* target = direct ? pb->getPixelsRW(strip, &here) : nullptr;
        if (target && here == w) {
          reader.moveTo(target);
        } else {
          readerDirect = false;
          uint8_t* scratch = buffer->grow(static_cast<size_t>(length));
          if (pb->getPf().equal(pf) && pb->getRect().encloses(strip))
            pb->getImage(scratch, strip);
          else
            memset(scratch, 0, static_cast<size_t>(length));
          reader.moveTo(scratch);
        }
      }
      if (readerDirect)
        reader.readInto(is);
      else
        pixels = reader.read(is);
      struct Finish {
        rdr::InStream* is;
        rdr::ByteReader& reader;
        ~Finish() {
          is->setCheckpoint();
          reader.reset();
        }
      } finish{is, reader};
      if (pixels) pb->imageRect(strip, pixels, w);
      handler->rectDamaged(strip);
      rowsDone += rows;
    }
    rowsDone = 0;
  }

}
