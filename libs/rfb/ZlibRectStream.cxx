#include "libs/rfb/ZlibRectStream.h"

#include "lib1/rdr/FramedInStream.h"
#include "libs/rfb/ProtocolError.h"

#include <climits>
#include <cstdint>

namespace rfb {

  namespace {
    // A rectangle from 256 x 256 pixels with from 64 KiB of compressed data
    // (where the wire says) takes a quarter of a millisecond and more to
    // inflate, well above the cost of handing it to another thread; a large
    // but flat one is not worth it.
    const int64_t aheadArea = 1 << 16;
    const int aheadLength = 1 << 16;
  }

  ZlibRectStream::ZlibRectStream(int bufferSize, bool always, bool ahead)
    : zis(bufferSize), step(0), alwaysLength(always), inflateAhead(ahead), limited(false) {}

  void ZlibRectStream::start(rdr::InStream* is, const Rect& r) {
    // A framed rectangle is its own message: its compressed data runs to
    // the message's end.
    limited = alwaysLength || !dynamic_cast<rdr::FramedInStream*>(is);
    int length = -1;
    if (limited) {
      uint32_t n = is->readU32();
      // -1 would mean "no limit" to the zlib stream and lose the framing.
      if (n > INT_MAX) throw ProtocolError("compressed length %u too large", n);
      length = static_cast<int>(n);
    }
    bool large = int64_t(r.width()) * r.height() >= aheadArea && (!limited || length >= aheadLength);
    zis.setUnderlying(is, length, inflateAhead && large);
    is->setCheckpoint();
    step = 1;
  }

  void ZlibRectStream::drain(rdr::InStream* is) {
    if (limited) {
      while (zis.getBytesIn() > 0) zis.reset();
    } else {
      while (!is->atEnd()) zis.reset();
    }
    // Left held, it would come out as the next rectangle's first bytes.
    zis.discardHeld();
  }

}
