#include "libs/rfb/ZlibRectStream.h"

#include "lib1/rdr/FramedInStream.h"
#include "libs/rfb/ProtocolError.h"

#include <climits>

namespace rfb {

  ZlibRectStream::ZlibRectStream(int bufferSize, bool always)
    : zis(bufferSize), step(0), alwaysLength(always), limited(false) {}

  void ZlibRectStream::start(rdr::InStream* is) {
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
    zis.setUnderlying(is, length);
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
