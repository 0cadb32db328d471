#include "libs/rfb/TRLEDecoder.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"
#include "libs/rfb/DecoderPixels.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif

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

  // The same from a 4-byte load: the byte after the pixel must be readable.
  template <int Off> inline uint32_t widenLoad(const uint8_t* in) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t v;
    memcpy(&v, in, 4);
    return (v & 0xffffff) << (8 * Off);
#else
    return widen<Off>(in);
#endif
  }

  // A compact pixel: C wire bytes that become bytes Off..Off+C-1 of an
  // N-byte pixel, the others 0.
  template <int N, int C, int Off> inline uint32_t readCPixel(rdr::InStream* is) {
    if (C == N) return rfb::readPixel<N>(is);
    uint8_t tmp[4];
    return widen<Off>(is->readBytes(tmp, C));
  }

#if defined(__x86_64__) && defined(__GNUC__)
  // Groups of four compact pixels a 16-byte load and one byte shuffle, on
  // processors that have it; the 4 bytes after each group must be readable
  // (up to limit). The number of pixels done.
  template <int Off>
  __attribute__((target("ssse3"))) int shuffleWiden(const uint8_t* in, int width, uint8_t* out,
                                                     const uint8_t* limit) {
    // -1 leaves the byte 0.
    const __m128i order =
      Off == 0 ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
               : _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    // Whole groups whose 16-byte load ends by limit.
    ptrdiff_t room = limit - in;
    int groups =
      room < 16 ? 0 : static_cast<int>(std::min<ptrdiff_t>(width / 4, (room - 16) / 12 + 1));
    int x = 0;
    for (; x < 4 * groups; x += 4, in += 12, out += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, order));
    }
    return x;
  }

  // Asked once; the detection may not have run yet in static initialisers.
  const bool haveShuffle = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
#endif

  // Rows of compact pixels, whole groups of four at a time: the per-pixel
  // loads and stores were a quarter of decoding raw tiles. Reads the
  // 3 x width bytes, and no further than limit.
  template <int N, int Off>
  void widenRow(const uint8_t* in, int width, uint8_t* out, const uint8_t* limit) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (N == 4 && haveShuffle) {
      x = shuffleWiden<Off>(in, width, out, limit);
      in += 3 * x;
      out += 4 * x;
    }
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (N == 4) {
      for (; x + 4 <= width; x += 4, in += 12, out += 16) {
        uint64_t a;
        uint32_t b;
        memcpy(&a, in, 8);
        memcpy(&b, in + 8, 4);
        uint64_t lo = (a & 0xffffff) | (a & 0xffffff000000) << 8;
        uint64_t hi = a >> 48 | static_cast<uint64_t>(b & 0xff) << 16 |
                      static_cast<uint64_t>(b >> 8) << 32;
        lo <<= 8 * Off;
        hi <<= 8 * Off;
        memcpy(out, &lo, 8);
        memcpy(out + 8, &hi, 8);
      }
    }
#endif
    for (; x < width; x++, in += 3, out += N) Pix<N>::put(out, widen<Off>(in));
  }

  // Reads the input's window through a local cursor, so that the byte
  // loops of run-length tiles keep it in registers. Refills go through the
  // stream, which may rewind to the checkpoint and throw: the cursor is
  // then abandoned with the tile.
  template <int N, int C, int Off> class WindowCursor {
  public:
    explicit WindowCursor(rdr::InStream* is) : is(is), p(is->getPtr()), e(is->getEnd()) {}
    // Hands the position back to the stream.
    void sync() { is->setPtr(p); }

    // Held: the caller has made sure that the window holds what is read
    // (holds()), which spares a check a byte.
    bool holds(size_t n) const { return static_cast<size_t>(e - p) >= n; }

    template <bool Held = false> unsigned u8() {
      if (!Held && p == e) refill();
      return *p++;
    }
    template <bool Held = false> uint32_t cpixel() {
      if (Held) {
        uint32_t v = C == N ? rfb::Pix<N>::get(p) : widenLoad<Off>(p);
        p += C;
        return v;
      }
      if (static_cast<size_t>(e - p) < C) {
        sync();
        uint32_t v = readCPixel<N, C, Off>(is);
        p = is->getPtr();
        e = is->getEnd();
        return v;
      }
      uint32_t v = C == N ? rfb::Pix<N>::get(p) : e - p > C ? widenLoad<Off>(p) : widen<Off>(p);
      p += C;
      return v;
    }
    // n compact pixels: without a check each when all lie in the window
    // with a byte to spare (the 4-byte loads of 3-byte pixels).
    void cpixels(uint32_t* out, int n) {
      if constexpr (C == 3 && N == 4) {
        if (holds(static_cast<size_t>(n) * C)) {
          widenRow<N, Off>(p, n, reinterpret_cast<uint8_t*>(out), e);
          p += n * C;
          return;
        }
      }
      if (static_cast<size_t>(e - p) > static_cast<size_t>(n) * C) {
        for (int i = 0; i < n; i++, p += C)
          out[i] = C == N ? rfb::Pix<N>::get(p) : widenLoad<Off>(p);
        return;
      }
      for (int i = 0; i < n; i++) out[i] = cpixel();
    }
    // 1 + the bytes up to and including the first that is not 255; refused
    // as soon as it exceeds the pixels left, however long the run goes on.
    template <bool Held = false> size_t runLength(size_t left) {
      size_t length = 1;
      unsigned b;
      do {
        b = u8<Held>();
        length += b;
        if (length > left) throw rfb::ProtocolError("bad xrle data");
      } while (b == 255);
      return length;
    }

  private:
    void refill() {
      sync();
      is->check(true, 1);
      p = is->getPtr();
      e = is->getEnd();
    }

    rdr::InStream* is;
    const uint8_t* p;
    const uint8_t* e;
  };

  inline int indexBits(int paletteSize) {
    return paletteSize <= 2 ? 1 : paletteSize <= 4 ? 2 : paletteSize <= 16 ? 4 : 8;
  }

  // A row of packed palette indices of Bits bits, most significant first,
  // as pixels of N bytes. Only byte indices can pass the 128-entry store.
  // Kept inline in the tile loop, where the compiler would otherwise call it.
  template <int N, int Bits>
  inline __attribute__((always_inline)) void unpackRow(const uint8_t* in, int width,
                                                       const uint32_t* palette, uint8_t* out) {
    constexpr int perByte = 8 / Bits;
    constexpr unsigned mask = (1u << Bits) - 1;
    int x = 0;
    if (Bits == 8) {
      // Checked for the row at once, before any index is used.
      unsigned all = 0;
      int i = 0;
#if defined(__SSE2__)
      __m128i wide = _mm_setzero_si128();
      for (; i + 16 <= width; i += 16)
        wide = _mm_or_si128(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
      all = static_cast<unsigned>(_mm_movemask_epi8(wide));
#endif
      for (; i < width; i++) all |= in[i] & 128;
      if (all) throw rfb::ProtocolError("bad xrle data");
    }
    for (; x + perByte <= width; x += perByte) {
      unsigned byte = *in++;
      for (int k = 0; k < perByte; k++, out += N)
        Pix<N>::put(out, palette[(byte >> (8 - Bits * (k + 1))) & mask]);
    }
    if (x < width) {
      unsigned byte = *in;
      for (int k = 0; x < width; k++, x++, out += N)
        Pix<N>::put(out, palette[(byte >> (8 - Bits * (k + 1))) & mask]);
    }
  }

  // Bytes past a tile in the tile buffer that run fills may overwrite.
  const size_t runSlack = 16;

  // A run laid out in the tile buffer, four 4-byte pixels a store: up to
  // three pixels past its end are written too, which the next run or the
  // slack takes.
  template <int N> inline void fillRun(uint8_t* out, size_t length, uint32_t pixel) {
#if defined(__SSE2__)
    if (N == 4) {
      __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
      uint8_t* end = out + length * 4;
      do {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
        out += 16;
      } while (out < end);
      return;
    }
#endif
    rfb::fillPixels<N>(out, length, pixel);
  }

  // Two-colour rows (text, mostly) four pixels at a time: the pixels each
  // nibble of indices stands for, made once per tile.
  template <int N> class BitQuads {
  public:
    explicit BitQuads(const uint32_t* palette) {
      for (unsigned q = 0; q < 16; q++)
        for (int k = 0; k < 4; k++) Pix<N>::put(quad[q] + k * N, palette[q >> (3 - k) & 1]);
    }
    void unpack(const uint8_t* in, int width, const uint32_t* palette, uint8_t* out) const {
      int whole = width / 8;
      for (int i = 0; i < whole; i++, out += 8 * N) {
        unsigned byte = in[i];
        memcpy(out, quad[byte >> 4], 4 * N);
        memcpy(out + 4 * N, quad[byte & 15], 4 * N);
      }
      if (width > whole * 8) unpackRow<N, 1>(in + whole, width - whole * 8, palette, out);
    }

  private:
    uint8_t quad[16][4 * N];
  };

  // A tile laid out in the tile buffer (rows back to back) into the
  // framebuffer. Rows of the full tile widths have a fixed length, which
  // the compiler copies without a call.
  template <int N, int Width>
  void copyTileRows(const uint8_t* src, int tw, int th, uint8_t* row, size_t rowBytes) {
    const size_t n = Width ? Width * N : static_cast<size_t>(tw) * N;
    for (int y = 0; y < th; y++, row += rowBytes, src += n) memcpy(row, src, n);
  }

  template <int N>
  void copyTile(const uint8_t* src, int tw, int th, uint8_t* row, size_t rowBytes) {
    if (tw == 16)
      copyTileRows<N, 16>(src, tw, th, row, rowBytes);
    else if (tw == 64)
      copyTileRows<N, 64>(src, tw, th, row, rowBytes);
    else
      copyTileRows<N, 0>(src, tw, th, row, rowBytes);
  }

  // A solid tile: its first row pixel by pixel, the others copies of it.
  template <int N>
  void fillTile(uint8_t* row, int tw, int th, size_t rowBytes, uint32_t pixel) {
    rfb::fillPixels<N>(row, static_cast<size_t>(tw), pixel);
    const uint8_t* first = row;
    const size_t n = static_cast<size_t>(tw) * N;
    for (int y = 1; y < th; y++) memcpy(row += rowBytes, first, n);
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
    tileBuffer = buffer->grow(static_cast<size_t>(tileSize * tileSize * N) + runSlack);
    auto tileAt = [&](int x, int y) {
      return Rect(x, y, std::min(x + tileSize, r.br.x), std::min(y + tileSize, r.br.y));
    };
    if (tile.is_empty()) tile = tileAt(r.tl.x, r.tl.y);
    // The rectangle lies in the framebuffer (the message reader checks it),
    // so its tiles are found from its first pixel.
    int stride;
    uint8_t* origin = handler->renderBuffer->getPixelsRW(r, &stride);
    const size_t rowBytes = static_cast<size_t>(stride) * N;
    for (;;) {
      uint8_t* at = origin + static_cast<size_t>(tile.tl.y - r.tl.y) * rowBytes +
                    static_cast<size_t>(tile.tl.x - r.tl.x) * N;
      readTile<N, C, Off>(is, at, rowBytes);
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
  void TRLEDecoder::readTile(rdr::InStream* is, uint8_t* row, size_t rowBytes) {
    int tw = tile.width(), th = tile.height();
    size_t total = static_cast<size_t>(tw * th);

    unsigned s = is->readU8();
    int p;
    if (s == 127 || s == 129) {
      p = paletteSize;
    } else {
      p = s & 127;
      WindowCursor<N, C, Off> in(is);
      in.cpixels(palette, p);
      in.sync();
    }

    if (p == 1) {
      fillTile<N>(row, tw, th, rowBytes, palette[0]);
      paletteSize = 1;
      return;
    }

    // Palette and compact pixels are drawn in place: a tile read again
    // after a shortage is drawn again whole, and its damage goes out only
    // once its row of tiles is complete.
    if (s >= 128) {
      // Runs go on from row to row of the tile: laid out in the tile buffer
      // first, which keeps the stores of short runs in the cache.
      WindowCursor<N, C, Off> in(is);
      uint8_t* out = tileBuffer;
      uint8_t* const end = tileBuffer + total * N;
      auto left = [&] { return static_cast<size_t>(end - out) / N; };
      auto runs = [&](auto held) {
        constexpr bool Held = decltype(held)::value;
        if (p == 0) {
          while (out < end) {
            uint32_t pixel = in.template cpixel<Held>();
            size_t length = in.template runLength<Held>(left());
            if (length == 1)
              Pix<N>::put(out, pixel);
            else
              fillRun<N>(out, length, pixel);
            out += length * N;
          }
        } else {
          while (out < end) {
            // An index past the palette takes whatever that entry holds.
            unsigned index = in.template u8<Held>();
            uint32_t pixel = palette[index & 127];
            if (index & 128) {
              size_t length = in.template runLength<Held>(left());
              fillRun<N>(out, length, pixel);
              out += length * N;
            } else {
              Pix<N>::put(out, pixel);
              out += N;
            }
          }
        }
      };
      // A pixel takes at most a run's value and one length byte (a run of
      // one spelt with a length); the byte after is for 4-byte loads of
      // 3-byte pixels. Past that many, a run is refused as too long.
      if (in.holds(total * (p == 0 ? C + 1 : 2) + 1))
        runs(std::true_type());
      else
        runs(std::false_type());
      in.sync();
      copyTile<N>(tileBuffer, tw, th, row, rowBytes);
    } else if (p > 0) {
      // Indices past the palette take what the store holds there.
      int bits = indexBits(p);
      size_t packedBytes = (static_cast<size_t>(tw) * bits + 7) / 8;
      uint8_t tmp[64];
      if (bits == 1) {
        BitQuads<N> quads(palette);
        for (int y = 0; y < th; y++, row += rowBytes)
          quads.unpack(is->readBytes(tmp, packedBytes), tw, palette, row);
      }
      for (int y = 0; y < th && bits > 1; y++, row += rowBytes) {
        const uint8_t* in = is->readBytes(tmp, packedBytes);
        switch (bits) {
        case 2: unpackRow<N, 2>(in, tw, palette, row); break;
        case 4: unpackRow<N, 4>(in, tw, palette, row); break;
        default: unpackRow<N, 8>(in, tw, palette, row); break;
        }
      }
    } else if (C == N) {
      // Raw pixels are copied from where they lie when they are contiguous.
      copyTile<N>(is->readBytes(tileBuffer, total * N), tw, th, row, rowBytes);
    } else {
      const uint8_t* in = is->readBytes(tileBuffer, total * C);
      const uint8_t* end = in + total * C;
      for (int y = 0; y < th; y++, row += rowBytes, in += tw * C)
        widenRow<N, Off>(in, tw, row, end);
    }
    if (p > 0) paletteSize = p;
  }

}
