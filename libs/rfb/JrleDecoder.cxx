/*
 * Splits a rectangle into bands of 16 rows and fills each from left to right with segments,
 * handing every segment to the JPEG or the ZRLE decoder as its header says. Position, width and
 * chosen decoder are kept in members, so a call repeated after the input ran dry goes on with the
 * segment it had reached.
 */
#include "libs/rfb/JrleDecoder.h"

#include "lib1/rdr/InStream.h"
#include "libs/rfb/ProtocolError.h"

#include <algorithm>

namespace {

  const int bandHeight = 16;

}

namespace rfb {

  JrleDecoder::JrleDecoder(DecoderBuffer* b)
    : buffer(b), jpeg(b), zrle(b, true), current(nullptr), inRect(false), segmentWidth(0) {}

  void JrleDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                             const PixelFormat& pf) {
    if (!inRect) {
      inRect = true;
      // The last band may be lower: 40 rows give bands ending at rows 16, 32 and 40.
      segment = Rect(r.tl.x, r.tl.y, r.tl.x, std::min(r.tl.y + bandHeight, r.br.y));
    }
    while (segment.tl.x < r.br.x && segment.tl.y < r.br.y) {
      if (!current) {
        segmentWidth = is->readU16();
        int type = is->readU8();
        if (type > 1) throw ProtocolError("JRLE: invalid type %d", type);
        current = type == 0 ? static_cast<Decoder*>(&jpeg) : &zrle;
        is->setCheckpoint();
      }
      // A segment is cut at the right edge: from x 90 with width 64 in a rectangle ending at 100,
      // it ends at 100.
      segment.br.x = std::min(segment.tl.x + segmentWidth, r.br.x);
      current->readRect(segment, is, handler, pf);
      current = nullptr;
      segment.tl.x = segment.br.x;
      if (segment.tl.x >= r.br.x) {
        segment.tl.x = r.tl.x;
        segment.tl.y = segment.br.y;
        segment.br.y = std::min(segment.tl.y + bandHeight, r.br.y);
      }
    }
    inRect = false;
  }

}
