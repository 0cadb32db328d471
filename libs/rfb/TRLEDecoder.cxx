#include "libs/rfb/TRLEDecoder.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "libs/rfb/DecoderPixels.h"
#include "libs/rfb/RenderingHandler.h"

#include <algorithm>

namespace {

  using rfb::Pix;

  // The 3 bytes of a compact pixel as memory bytes Off..Off+2 of a 4-byte
  // pixel whose other byte is 0, as the value that stores them. Built in a
  // register: going through memory stalls on the partial stores.
  template <int Off> inline uint32_t widen(const uint8_t* in) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<uint32_t>(in[0] | in[1] << 8 | in[2] << 16) << (8 * Off);
#else
    return (static_cast<uint32_t>(in[0]) << 24 | in[1] << 16 | in[2] << 8) >> (8 * Off);
#endif
  }

  // A compact pixel: C wire bytes that become bytes Off..Off+C-1 of an
  // N-byte pixel, the others 0.
  template <int N, int C, int Off> inline uint32_t readCPixel(rdr::InStream* is) {
    if (C == N) return rfb::readPixel<N>(is);
    uint8_t tmp[4];
    return widen<Off>(is->readBytes(tmp, C));
  }

  // 1 + the bytes up to and including the first that is not 255; refused
  // as soon as it exceeds the pixels left, however long the run goes on.
  inline size_t readRunLength(rdr::InStream* is, size_t left) {
    size_t length = 1;
    unsigned b;
    do {
      b = is->readU8();
      length += b;
      if (length > left) throw rfb::ProtocolError("bad xrle data");
    } while (b == 255);
    return length;
  }

  inline int indexBits(int paletteSize) {
    return paletteSize <= 2 ? 1 : paletteSize <= 4 ? 2 : paletteSize <= 16 ? 4 : 8;
  }

  // The 32-bit layouts of compact pixels: 3 bytes first, 3 bytes last, or
  // all 4, decided by where the format's channel bits lie in memory.
  enum class Cpixel32 { First3, Last3, All4 };

  Cpixel32 cpixelLayout(const rfb::PixelFormat& pf) {
    uint32_t mask = rfb::shiftLeft(pf.redMax, pf.redShift) |
                    rfb::shiftLeft(pf.greenMax, pf.greenShift) |
                    rfb::shiftLeft(pf.blueMax, pf.blueShift) |
                    rfb::shiftLeft(pf.alphaMax, pf.alphaShift);
    bool lowByteClear = (mask & 0x000000ff) == 0;
    bool highByteClear = (mask & 0xff000000) == 0;
    if (pf.bigEndian) {
      if (lowByteClear) return Cpixel32::First3;
      if (highByteClear) return Cpixel32::Last3;
    } else {
      if (highByteClear) return Cpixel32::First3;
      if (lowByteClear) return Cpixel32::Last3;
    }
    return Cpixel32::All4;
  }

}

namespace rfb {

  TRLEDecoder::TRLEDecoder(DecoderBuffer* b, int size)
    : tileSize(size), buffer(b), tileBuffer(nullptr), palette(), paletteSize(0) {}

  void TRLEDecoder::readRect(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                             const PixelFormat& pf) {
    readTiles(r, is, handler, pf);
  }

  void TRLEDecoder::readTiles(const Rect& r, rdr::InStream* is, RenderingHandler* handler,
                              const PixelFormat& pf) {
    if (pf.bpp != 32) {
      withDecoderPixelSize(pf.bpp, [&](auto n) {
        constexpr int N = decltype(n)::value;
        readBody<N, N, 0>(r, is, handler);
      });
      return;
    }
    switch (cpixelLayout(pf)) {
    case Cpixel32::First3: readBody<4, 3, 0>(r, is, handler); break;
    case Cpixel32::Last3: readBody<4, 3, 1>(r, is, handler); break;
    case Cpixel32::All4: readBody<4, 4, 0>(r, is, handler); break;
    }
  }

  template <int N, int C, int Off>
  void TRLEDecoder::readBody(const Rect& r, rdr::InStream* is, RenderingHandler* handler) {
    if (r.is_empty()) return;
    tileBuffer = buffer->grow(static_cast<size_t>(tileSize * tileSize * N));
    auto tileAt = [&](int x, int y) {
      return Rect(x, y, std::min(x + tileSize, r.br.x), std::min(y + tileSize, r.br.y));
    };
    if (tile.is_empty()) tile = tileAt(r.tl.x, r.tl.y);
    for (;;) {
      readTile<N, C, Off>(is, handler->renderBuffer);
      tileDrawn(handler, r, tile);
      is->setCheckpoint();
      if (tile.br.x < r.br.x)
        tile = tileAt(tile.br.x, tile.tl.y);
      else if (tile.br.y < r.br.y)
        tile = tileAt(r.tl.x, tile.br.y);
      else
        break;
    }
    tile = Rect();
  }

  template <int N, int C, int Off>
  void TRLEDecoder::readTile(rdr::InStream* is, FullFramePixelBuffer* pb) {
    int tw = tile.width(), th = tile.height();
    size_t total = static_cast<size_t>(tw * th);

    unsigned s = is->readU8();
    int p;
    if (s == 127 || s == 129) {
      p = paletteSize;
    } else {
      p = s & 127;
      for (int i = 0; i < p; i++) palette[i] = readCPixel<N, C, Off>(is);
    }

    if (p == 1) {
      pb->fillRect(tile, palette[0]);
      paletteSize = 1;
      return;
    }

    uint8_t* out = tileBuffer;
    const uint8_t* pixels = tileBuffer;
    if (s >= 128) {
      size_t done = 0;
      while (done < total) {
        uint32_t pixel;
        size_t length = 1;
        if (p == 0) {
          pixel = readCPixel<N, C, Off>(is);
          length = readRunLength(is, total - done);
        } else {
          // An index past the palette takes whatever that entry holds.
          unsigned index = is->readU8();
          pixel = palette[index & 127];
          if (index & 128) length = readRunLength(is, total - done);
        }
        fillPixels<N>(out, length, pixel);
        out += length * N;
        done += length;
      }
    } else if (p > 0) {
      int bits = indexBits(p);
      unsigned mask = (1u << bits) - 1;
      size_t rowBytes = (static_cast<size_t>(tw) * bits + 7) / 8;
      uint8_t tmp[64];
      for (int y = 0; y < th; y++) {
        const uint8_t* in = is->readBytes(tmp, rowBytes);
        int shift = 8;
        unsigned byte = 0;
        for (int x = 0; x < tw; x++, out += N) {
          if (shift == 8) {
            byte = *in++;
            shift = 0;
          }
          shift += bits;
          unsigned index = (byte >> (8 - shift)) & mask;
          // Past the palette is allowed, past its 128-entry store is not.
          if (index >= paletteCapacity) throw ProtocolError("bad xrle data");
          Pix<N>::put(out, palette[index]);
        }
      }
    } else if (C == N) {
      // Raw pixels are drawn from where they lie when they are contiguous.
      pixels = is->readBytes(tileBuffer, total * N);
    } else {
      // Compact pixels are read in one piece, copied when they straddle a
      // refill to the end of the tile buffer, where widening them in order
      // never overtakes them.
      const uint8_t* in = is->readBytes(tileBuffer + total * (N - C), total * C);
      for (size_t i = 0; i < total; i++, in += C, out += N) Pix<N>::put(out, widen<Off>(in));
    }

    pb->imageRect(tile, pixels, tw);
    if (p > 0) paletteSize = p;
  }

}
