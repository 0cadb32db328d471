#ifndef LIBS_RFB_ZLIBRECTSTREAM_H
#define LIBS_RFB_ZLIBRECTSTREAM_H

#include "lib1/rdr/ZlibInStream.h"
#include "lib2/rfb/Rect.h"

namespace rfb {

  // The connection-long zlib stream of a Zlib, ZRLE or JRLE decoder, and the
  // three resumable steps of one rectangle: its length (where the wire has
  // one), the body on the inflated stream, and draining the compressed
  // bytes the body left over. With inflateAhead a large rectangle is
  // inflated on a second thread while the body decodes it, which pays where
  // the body has real work to overlap (tiles, not a copy of raw pixels).
  class ZlibRectStream {
  public:
    ZlibRectStream(int bufferSize, bool alwaysLength, bool inflateAhead);

    // body(stream) reads rectangle r from the inflated stream.
    template <class Body> void run(rdr::InStream* is, const Rect& r, Body body) {
      if (step == 0) start(is, r);
      if (step == 1) {
        body(&zis);
        step = 2;
        zis.setCheckpoint();
      }
      if (step == 2) {
        drain(is);
        step = 0;
      }
    }

  private:
    void start(rdr::InStream* is, const Rect& r);
    void drain(rdr::InStream* is);

    rdr::ZlibInStream zis;
    int step;  // 0 length, 1 body, 2 drain
    bool alwaysLength;
    bool inflateAhead;
    bool limited;  // the rectangle declared its compressed length
  };

}

#endif
