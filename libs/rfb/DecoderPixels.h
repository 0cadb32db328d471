#ifndef LIBS_RFB_DECODERPIXELS_H
#define LIBS_RFB_DECODERPIXELS_H

#include "lib1/rdr/InStream.h"
#include "lib2/rfb/PixelAccess.h"
#include "libs/rfb/ProtocolError.h"
#include "lib2/rfb/RenderingHandler.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rfb {

  // A pixel of N bytes as they stand on the wire, as the value that stores
  // those same bytes (Pix<N>::put).
  template <int N> inline uint32_t readPixel(rdr::InStream* is) {
    uint8_t tmp[4];
    return Pix<N>::get(is->readBytes(tmp, N));
  }
  template <> inline uint32_t readPixel<1>(rdr::InStream* is) { return is->readU8(); }

  // The bytes of 8 / N pixels of N bytes (1, 2 or 4) side by side.
  template <int N> inline uint64_t pixelPattern(uint32_t pixel) {
    if (N == 1) return (pixel & 0xffu) * 0x0101010101010101ull;
    if (N == 2) return (pixel & 0xffffu) * 0x0001000100010001ull;
    return static_cast<uint64_t>(pixel) * 0x0000000100000001ull;
  }

  inline void store16(uint8_t* dst, uint64_t pattern) {
#ifdef __SSE2__
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_set1_epi64x(static_cast<long long>(pattern)));
#else
    memcpy(dst, &pattern, 8);
    memcpy(dst + 8, &pattern, 8);
#endif
  }

  // count pixels of N bytes from dst on, 16 bytes a store. Of the room
  // pixels from dst on (room >= count), those past the run may be
  // overwritten: the caller draws them next. The short runs of run-length
  // tiles take a single store that way.
  template <int N> inline void fillRun(uint8_t* dst, size_t count, size_t room, uint32_t pixel) {
    if (N == 3) {
      for (size_t i = 0; i < count; i++, dst += N) Pix<N>::put(dst, pixel);
      return;
    }
    const size_t bytes = count * N;
    const uint64_t pattern = pixelPattern<N>(pixel);
    if (((bytes + 15) & ~size_t(15)) <= room * N) {
      for (size_t i = 0; i < bytes; i += 16) store16(dst + i, pattern);
    } else if (bytes >= 16) {
      // 16 is a whole number of pixels: the last store, flush with the
      // run's end, overlaps the one before it with the same bytes.
      for (size_t i = 0; i + 16 <= bytes; i += 16) store16(dst + i, pattern);
      store16(dst + bytes - 16, pattern);
    } else {
      for (size_t i = 0; i < count; i++, dst += N) Pix<N>::put(dst, pixel);
    }
  }

  // count pixels of N bytes from dst on.
  template <int N> inline void fillPixels(uint8_t* dst, size_t count, uint32_t pixel) {
    fillRun<N>(dst, count, count, pixel);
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
