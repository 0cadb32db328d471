#ifndef LIBS_RFB_DECODERPIXELS_H
#define LIBS_RFB_DECODERPIXELS_H

#include "lib1/rdr/InStream.h"
#include "lib2/rfb/PixelAccess.h"
#include "libs/rfb/ProtocolError.h"
#include "lib2/rfb/RenderingHandler.h"

#include <cstring>

namespace rfb {

  // A pixel of N bytes as they stand on the wire, as the value that stores
  // those same bytes (Pix<N>::put).
  template <int N> inline uint32_t readPixel(rdr::InStream* is) {
    uint8_t tmp[4];
    return Pix<N>::get(is->readBytes(tmp, N));
  }
  template <> inline uint32_t readPixel<1>(rdr::InStream* is) { return is->readU8(); }

  // count pixels of N bytes from dst on.
  template <int N> inline void fillPixels(uint8_t* dst, size_t count, uint32_t pixel) {
    if (N == 1) {
      memset(dst, static_cast<int>(pixel & 0xff), count);
      return;
    }
    for (size_t i = 0; i < count; i++, dst += N) Pix<N>::put(dst, pixel);
  }

  // Damage of tiled encodings goes out a row of tiles at a time: a report
  // per tile would make region work a large share of decoding.
  inline void tileDrawn(RenderingHandler* handler, const Rect& r, const Rect& tile) {
    if (tile.br.x == r.br.x) handler->rectDamaged(Rect(r.tl.x, tile.tl.y, r.br.x, tile.br.y));
  }

  // Calls f(PixSize<N>()) for the pixel size of bpp; any size the bodies do
  // not handle is refused rather than read as nothing, which would lose
  // the stream's framing.
  template <typename F> void withDecoderPixelSize(int bpp, F&& f) {
    int n = supportedBytesPerPixel(bpp);
    if (n == 0) throw ProtocolError("bad pixel size %d", bpp);
    withPixelSize(n, f);
  }

}

#endif
