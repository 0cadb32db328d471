#include "lib2/qnutil/Scaler.h"

#include "lib1/plat/Exception.h"
#include "lib2/rfb/ColourMap.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

using rfb::ColourMap;
using rfb::PixelFormat;
using rfb::Point;
using rfb::Rect;

namespace qnutil {

  namespace {

    // Averages divide by multiplying with a reciprocal of this many
    // fractional bits.
    const int recipBits = 23;

    // Pixels as stored: 16 and 32 bits in host order (swapped for the other
    // order), 24 bits least significant byte first in every format.
    template <int B> inline uint32_t loadPixel(const uint8_t* p, bool swap) {
      if (B == 1) return p[0];
      if (B == 3) return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
      if (B == 2) {
        uint16_t v;
        memcpy(&v, p, 2);
        return swap ? rfb::swap16(v) : v;
      }
      uint32_t v;
      memcpy(&v, p, 4);
      return swap ? rfb::swap32(v) : v;
    }

    template <int B> inline void storePixel(uint8_t* p, uint32_t v, bool swap) {
      if (B == 1) {
        p[0] = static_cast<uint8_t>(v);
      } else if (B == 3) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
      } else if (B == 2) {
        uint16_t w = static_cast<uint16_t>(swap ? rfb::swap16(v) : v);
        memcpy(p, &w, 2);
      } else {
        if (swap) v = rfb::swap32(v);
        memcpy(p, &v, 4);
      }
    }

    // A channel's place in a pixel; a shift that would move every bit out
    // reads as an empty channel.
    struct Channel {
      Channel() : shift(0), max(0) {}
      Channel(int s, int m) : shift(s < 32 ? s : 0), max(s < 32 ? static_cast<uint32_t>(m) : 0) {}
      uint32_t get(uint32_t pixel) const { return pixel >> shift & max; }
      int shift;
      uint32_t max;
    };

    // Reads source pixels of B bytes as red, green and blue on 0..255,
    // through the colour map or the channel maxima. Tables replace the
    // per-pixel divisions and the colour map's virtual lookups.
    template <int B> class GenericReader {
    public:
      static const int bytes = B;

      GenericReader(const PixelFormat& pf, const ColourMap* cm)
        : cm(cm), swap(pf.bigEndian), mapped(!pf.trueColour), mode(direct) {
        if (mapped) {
          for (int i = 0; i < 256; i++) {
            rfb::Rgb c;
            if (cm) cm->lookup(i, &c);
            palette[i][0] = c.r;
            palette[i][1] = c.g;
            palette[i][2] = c.b;
          }
          return;
        }
        ch[0] = Channel(pf.redShift, pf.redMax);
        ch[1] = Channel(pf.greenShift, pf.greenMax);
        ch[2] = Channel(pf.blueShift, pf.blueMax);
        if (pf.redMax == 255 && pf.greenMax == 255 && pf.blueMax == 255) return;
        mode = divide;
        if (ch[0].max > 255 || ch[1].max > 255 || ch[2].max > 255) return;
        mode = table;
        for (int i = 0; i < 3; i++)
          for (uint32_t v = 0; v <= ch[i].max; v++) conv[i][v] = static_cast<uint8_t>(scale(i, v));
      }

      void get(const uint8_t* p, int32_t* c) const {
        uint32_t v = loadPixel<B>(p, swap);
        if (mapped) {
          if (v < 256) {
            c[0] = palette[v][0];
            c[1] = palette[v][1];
            c[2] = palette[v][2];
          } else {
            rfb::Rgb e;
            if (cm) cm->lookup(static_cast<int>(v), &e);
            c[0] = e.r;
            c[1] = e.g;
            c[2] = e.b;
          }
          return;
        }
        for (int i = 0; i < 3; i++) {
          uint32_t x = ch[i].get(v);
          c[i] = static_cast<int32_t>(mode == direct ? x : mode == table ? conv[i][x] : scale(i, x));
        }
      }

    private:
      enum Mode { direct, table, divide };
      uint32_t scale(int i, uint32_t x) const {
        return ch[i].max ? (x * 255 + ch[i].max / 2) / ch[i].max : 0;
      }

      const ColourMap* cm;
      bool swap, mapped;
      Mode mode;
      Channel ch[3];
      uint8_t conv[3][256];
      int32_t palette[256][3];
    };

    // Writes red, green and blue on 0..255 as pixels of B bytes. Without
    // testOrder the pixel is stored in host order whatever the format says.
    template <int B, bool testOrder> class GenericWriter {
    public:
      static const int bytes = B;

      GenericWriter(const PixelFormat& pf, const ColourMap* cm)
        : cm(cm), swap(testOrder && pf.bigEndian), mapped(!pf.trueColour), cached(false),
          lastIndex(0) {
        if (mapped) return;
        Channel ch[3] = {Channel(pf.redShift, pf.redMax), Channel(pf.greenShift, pf.greenMax),
                         Channel(pf.blueShift, pf.blueMax)};
        bool max255 = pf.redMax == 255 && pf.greenMax == 255 && pf.blueMax == 255;
        for (int i = 0; i < 3; i++) {
          for (uint32_t v = 0; v < 256; v++) {
            uint32_t x = max255 ? v : (ch[i].max * v + 127) / 255;
            tab[i][v] = x << ch[i].shift;
          }
        }
      }

      // Channel values lie in 0..255: the averages cannot exceed their inputs.
      void put(uint8_t* p, const int32_t* c) {
        uint32_t v;
        if (mapped) {
          rfb::Rgb rgb(c[0], c[1], c[2]);
          // Flat areas repeat a colour, and findNearest searches the map.
          if (!cached || !(rgb == lastRgb)) {
            lastIndex = cm ? cm->findNearest(rgb) : 0;
            lastRgb = rgb;
            cached = true;
          }
          v = lastIndex;
        } else {
          v = tab[0][c[0]] | tab[1][c[1]] | tab[2][c[2]];
        }
        storePixel<B>(p, v, swap);
      }

    private:
      const ColourMap* cm;
      bool swap, mapped, cached;
      rfb::Rgb lastRgb;
      uint32_t lastIndex;
      uint32_t tab[3][256];
    };

    // Channels of equal native-order formats, kept in their own ranges.
    struct DynamicLayout {
      explicit DynamicLayout(const PixelFormat& pf)
        : ch{Channel(pf.redShift, pf.redMax), Channel(pf.greenShift, pf.greenMax),
             Channel(pf.blueShift, pf.blueMax), Channel(pf.alphaShift, pf.alphaMax)} {}
      int shift(int i) const { return ch[i].shift; }
      uint32_t max(int i) const { return ch[i].max; }
      Channel ch[4];
    };

    template <int RS, int GS, int BS, int RM, int GM, int BM> struct FixedLayout {
      explicit FixedLayout(const PixelFormat&) {}
      int shift(int i) const { return i == 0 ? RS : i == 1 ? GS : i == 2 ? BS : 0; }
      uint32_t max(int i) const { return i == 0 ? RM : i == 1 ? GM : i == 2 ? BM : 0; }
    };

    template <int B, int NCh, class Layout> class SameReader {
    public:
      static const int bytes = B;
      explicit SameReader(const PixelFormat& pf) : layout(pf) {}
      void get(const uint8_t* p, int32_t* c) const {
        uint32_t v = loadPixel<B>(p, false);
        for (int i = 0; i < NCh; i++) c[i] = static_cast<int32_t>(v >> layout.shift(i) & layout.max(i));
      }

    private:
      Layout layout;
    };

    template <int B, int NCh, class Layout> class SameWriter {
    public:
      static const int bytes = B;
      explicit SameWriter(const PixelFormat& pf) : layout(pf) {}
      void put(uint8_t* p, const int32_t* c) const {
        uint32_t v = 0;
        for (int i = 0; i < NCh; i++) v |= static_cast<uint32_t>(c[i]) << layout.shift(i);
        storePixel<B>(p, v, false);
      }

    private:
      Layout layout;
    };

    // The channels of a pixel side by side, so that one operation works on
    // all of them; no sum exceeds 32 bits (see Mean). Working memory holds
    // nothing else, and needs no more than the alignment of its words.
    typedef uint32_t Lanes __attribute__((vector_size(16), aligned(4)));

    // The rounded mean of a sum over total grid units: a multiply by the
    // reciprocal instead of a division. A sum is at most 255 x total, so
    // (sum + half) x recip stays below 255.5 x 2^23 and fits 32 bits.
    struct Mean {
      explicit Mean(int total)
        : half(static_cast<uint32_t>(total / 2)),
          recip(static_cast<uint32_t>((int64_t(1) << recipBits) / total)) {}
      Lanes operator()(Lanes sum) const { return (sum + half) * recip >> recipBits; }
      uint32_t half, recip;
    };

    // One source row (plane, a pixel's channels per entry, from source
    // column planeX on) averaged across for output columns x0 .. x0 + width
    // - 1.
    template <int Taps>
    void averageAcross(int width, int x0, const Scaler::Axis& ax, int n, const Lanes* plane,
                       int planeX, const Mean& mean, Lanes* hrow) {
      const int32_t* first = ax.first.data() + x0;
      const uint32_t* weight = ax.weight.data() + x0;
      const Lanes* p = plane - planeX;
      const int taps = Taps ? Taps : ax.taps;
      for (int j = 0; j < width; j++) {
        const Lanes* q = p + first[j];
        Lanes sum = q[0] * weight[j];
        for (int k = 1; k < taps; k++) sum += q[k] * weight[static_cast<size_t>(k) * n + j];
        hrow[j] = mean(sum);
      }
    }

    // A row of source pixels as working lanes, one pixel after another.
    template <class Reader>
    inline void unpackRow(const Reader& rd, const uint8_t* sp, int n, Lanes* plane) {
      for (int i = 0; i < n; i++, sp += Reader::bytes) {
        int32_t c[4] = {0, 0, 0, 0};
        rd.get(sp, c);
        plane[i] = Lanes{static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]),
                         static_cast<uint32_t>(c[2]), static_cast<uint32_t>(c[3])};
      }
    }

    // A row of output pixels from their column sums.
    template <class Writer>
    inline void packRow(Writer& wr, const Lanes* acc, const Mean& mean, int n, uint8_t* dp) {
      for (int j = 0; j < n; j++, dp += Writer::bytes) {
        Lanes m = mean(acc[j]);
        int32_t c[4] = {static_cast<int32_t>(m[0]), static_cast<int32_t>(m[1]),
                        static_cast<int32_t>(m[2]), static_cast<int32_t>(m[3])};
        wr.put(dp, c);
      }
    }

    // 32-bit pixels whose three channels are whole bytes, in host order:
    // the lanes are the pixel's bytes in memory order, so unpacking and
    // packing are plain widening and narrowing of bytes, which the
    // compiler vectorises. The byte that holds no channel stays 0.
    template <int Unused> struct ByteLanes {
      static const int bytes = 4;
    };

    template <int Unused>
    inline void unpackRow(const ByteLanes<Unused>&, const uint8_t* sp, int n, Lanes* plane) {
      uint32_t* out = reinterpret_cast<uint32_t*>(plane);
      for (int i = 0; i < 4 * n; i++) out[i] = sp[i];
      for (int i = 0; i < n; i++) out[4 * i + Unused] = 0;
    }

    template <int Unused>
    inline void packRow(ByteLanes<Unused>&, const Lanes* acc, const Mean& mean, int n,
                        uint8_t* dp) {
      const uint32_t* in = reinterpret_cast<const uint32_t*>(acc);
      const uint32_t half = mean.half, recip = mean.recip;
      for (int i = 0; i < 4 * n; i++)
        dp[i] = static_cast<uint8_t>((in[i] + half) * recip >> recipBits);
    }

    // acc = row x w, or acc += row x w, over n pixels' lanes as one flat
    // run of words.
    inline void weighRow(const Lanes* row, uint32_t w, int n, bool add, Lanes* acc) {
      const uint32_t* in = reinterpret_cast<const uint32_t*>(row);
      uint32_t* out = reinterpret_cast<uint32_t*>(acc);
      if (add)
        for (int i = 0; i < 4 * n; i++) out[i] += in[i] * w;
      else
        for (int i = 0; i < 4 * n; i++) out[i] = in[i] * w;
    }

    // The walk every kernel shares. Each source row is averaged across the
    // columns it meets and rounded; the column sums of the rows an output
    // row covers are averaged and rounded again when the row is complete.
    // A source row shared by two output rows is averaged across once.
    template <int NCh, class Reader, class Writer>
    void walk(const Scaler::Job& job, const Reader& rd, Writer& wr) {
      const Scaler::Coords& co = *job.coords;
      const Scaler::Axis& ax = *job.x;
      const Scaler::Axis& ay = *job.y;
      const int dW = co.dstSz.x, dH = co.dstSz.y;
      const int width = job.width, x0 = job.dstOrigin.x;
      const Mean meanX(co.srcSz.x), meanY(co.srcSz.y);
      // The source columns the request reads, unpacked for each row.
      const int spanX = ax.first[x0];
      const int spanW = ax.first[x0 + width - 1] + ax.taps - spanX;
      const ptrdiff_t srcRowBytes = static_cast<ptrdiff_t>(job.srcStride) * Reader::bytes;
      const ptrdiff_t dstRowBytes = static_cast<ptrdiff_t>(job.dstStride) * Writer::bytes;
      const uint8_t* srcColumn = job.src + static_cast<ptrdiff_t>(spanX - job.srcOrigin.x) * Reader::bytes;
      Lanes* plane = static_cast<Lanes*>(job.plane);
      Lanes* hrow = static_cast<Lanes*>(job.hrow);
      Lanes* acc = static_cast<Lanes*>(job.acc);
      int heldRow = -1;

      auto across = [&](int sy) {
        const uint8_t* sp = srcColumn + static_cast<ptrdiff_t>(sy - job.srcOrigin.y) * srcRowBytes;
        unpackRow(rd, sp, spanW, plane);
        switch (ax.taps) {
        case 1: averageAcross<1>(width, x0, ax, dW, plane, spanX, meanX, hrow); break;
        case 2: averageAcross<2>(width, x0, ax, dW, plane, spanX, meanX, hrow); break;
        case 3: averageAcross<3>(width, x0, ax, dW, plane, spanX, meanX, hrow); break;
        default: averageAcross<0>(width, x0, ax, dW, plane, spanX, meanX, hrow); break;
        }
        heldRow = sy;
      };

      uint8_t* dst = job.dst;
      for (int i = 0; i < job.height; i++, dst += dstRowBytes) {
        const int oy = job.dstOrigin.y + i;
        bool started = false;
        for (int k = 0; k < ay.taps; k++) {
          uint32_t w = ay.weight[static_cast<size_t>(k) * dH + oy];
          if (w == 0) continue;
          int sy = ay.first[oy] + k;
          if (sy != heldRow) across(sy);
          weighRow(hrow, w, width, started, acc);
          started = true;
        }
        packRow(wr, acc, meanY, width, dst);
      }
    }

    template <int SB, int DB, bool testOrder> void scaleGeneric(const Scaler::Job& job) {
      GenericReader<SB> rd(*job.srcPF, job.srcCM);
      GenericWriter<DB, testOrder> wr(*job.dstPF, job.dstCM);
      walk<3>(job, rd, wr);
    }

    template <int B, int NCh> void scaleSameFormat(const Scaler::Job& job) {
      SameReader<B, NCh, DynamicLayout> rd(*job.srcPF);
      SameWriter<B, NCh, DynamicLayout> wr(*job.dstPF);
      walk<NCh>(job, rd, wr);
    }

    template <int B, class Layout> void scaleFixed(const Scaler::Job& job) {
      SameReader<B, 3, Layout> rd(*job.srcPF);
      SameWriter<B, 3, Layout> wr(*job.dstPF);
      walk<3>(job, rd, wr);
    }

    inline void rgb565(const Scaler::Job& job) {
      scaleFixed<2, FixedLayout<11, 5, 0, 31, 63, 31>>(job);
    }
    inline void rgb888Lanes(const Scaler::Job& job) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // Blue, green and red are bytes 0 to 2 in memory; byte 3 holds none.
      ByteLanes<3> lanes;
      walk<3>(job, lanes, lanes);
#else
      scaleFixed<4, FixedLayout<16, 8, 0, 255, 255, 255>>(job);
#endif
    }

#if defined(__x86_64__) && defined(__GNUC__)
    bool haveAvx2() {
      static const bool present = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
      }();
      return present;
    }
#endif

    // The common formats are also built for AVX2, whose 32-bit multiplies
    // and wider registers more than double their speed; everything they
    // call is inlined into each build. The build the processor runs is
    // chosen here, not by the loader: the loader chooses before a
    // sanitizer's runtime is ready, and such builds crashed at start-up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZOR_SCALE_BUILDS 1
#define ZOR_FLATTEN __attribute__((flatten))
#define ZOR_FLATTEN_AVX2 __attribute__((target("avx2"), flatten))
#else
#define ZOR_FLATTEN
#endif
    ZOR_FLATTEN void scaleRgb565(const Scaler::Job& job) { rgb565(job); }
    ZOR_FLATTEN void scaleRgb888Lanes(const Scaler::Job& job) { rgb888Lanes(job); }
#ifdef ZOR_SCALE_BUILDS
    ZOR_FLATTEN_AVX2 void scaleRgb565ForAvx2(const Scaler::Job& job) { rgb565(job); }
    ZOR_FLATTEN_AVX2 void scaleRgb888LanesForAvx2(const Scaler::Job& job) { rgb888Lanes(job); }
#undef ZOR_FLATTEN_AVX2
#endif
#undef ZOR_FLATTEN

    Scaler::ScaleFn rgb565Build() {
#ifdef ZOR_SCALE_BUILDS
      if (haveAvx2()) return scaleRgb565ForAvx2;
#endif
      return scaleRgb565;
    }

#if defined(__x86_64__) && defined(__GNUC__)
#define ZOR_SCALE_AVX2 1
    // rgb888 with 16-bit multiply-adds, which weigh two taps of all four
    // bytes of a pixel in one instruction, two pixels a register. Source
    // rows are read where they lie; each is averaged across into 16-bit
    // channels (a mean is at most 255) kept in a ring of as many rows as
    // an output row takes, and an output row is the weighted sum of those
    // rows in one pass. Same sums, same rounding as the walk.
    const int ringRows = 4;

    struct Avx2Plan {
      const Scaler::Job& job;
      int width, x0, spanX, spanW, pairsX;
      int pairedUpTo;  // columns before it read their pairs inside the span
      uint32_t halfX, recipX, halfY, recipY;
      const uint8_t* srcColumn;
      ptrdiff_t srcRowBytes;
    };

    // Output column j of a source row by the scalar rule, for the columns
    // whose pair loads would leave the span.
    inline void acrossOne(const Avx2Plan& pl, const uint8_t* sp, int j, uint16_t* out) {
      const Scaler::Axis& ax = *pl.job.x;
      const size_t n = ax.first.size();
      const int col = pl.x0 + j;
      const uint8_t* q = sp + static_cast<ptrdiff_t>(ax.first[col] - pl.spanX) * 4;
      for (int c = 0; c < 3; c++) {
        uint32_t sum = 0;
        for (int k = 0; k < ax.taps; k++)
          sum += q[4 * k + c] * ax.weight[static_cast<size_t>(k) * n + static_cast<size_t>(col)];
        out[4 * j + c] = static_cast<uint16_t>((sum + pl.halfX) * pl.recipX >> recipBits);
      }
      out[4 * j + 3] = 0;
    }

#define ZOR_AVX2 __attribute__((target("avx2")))
    ZOR_AVX2 inline __m256i meanAvx2(__m256i sum, __m256i half, __m256i recip) {
      return _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(sum, half), recip), recipBits);
    }

    // Output columns j and j + 1 of the source row at p (source column 0)
    // as sums of their channels: two taps of both a multiply-add. w: the
    // pairs of column j; Pairs: pairsX where it is fixed, else 0.
    template <int Pairs>
    ZOR_AVX2 inline __m256i acrossTwo(const uint8_t* p, const int32_t* first, const int16_t* w,
                                      size_t pairStride, int pairsX) {
      // Two pixels' bytes as channel pairs; the byte that holds no channel
      // becomes 0, and stays 0.
      const __m128i toPairs = _mm_setr_epi8(0, 4, 1, 5, 2, 6, -1, -1, 8, 12, 9, 13, 10, 14, -1, -1);
      const uint8_t* a = p + static_cast<ptrdiff_t>(first[0]) * 4;
      const uint8_t* b = p + static_cast<ptrdiff_t>(first[1]) * 4;
      __m256i sum = _mm256_setzero_si256();
      const int pairs = Pairs ? Pairs : pairsX;
      for (int m = 0; m < pairs; m++, a += 8, b += 8, w += pairStride) {
        __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
        two = _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(two), reinterpret_cast<const double*>(b)));
        __m256i px = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(two, toPairs));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(px, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w))));
      }
      return sum;
    }

    template <int Pairs>
    ZOR_AVX2 void acrossQuads(const Avx2Plan& pl, const uint8_t* p, uint16_t* out) {
      const Scaler::Axis& ax = *pl.job.x;
      const int32_t* first = ax.first.data() + pl.x0;
      const int16_t* w = ax.pairs.data() + static_cast<size_t>(pl.x0) * 8;
      const size_t pairStride = ax.first.size() * 8;
      const __m256i half = _mm256_set1_epi32(static_cast<int>(pl.halfX));
      const __m256i recip = _mm256_set1_epi32(static_cast<int>(pl.recipX));
      const int quads = pl.pairedUpTo / 4 * 4;
      for (int j = 0; j < quads; j += 4) {
        __m256i lo = acrossTwo<Pairs>(p, first + j, w + 8 * j, pairStride, pl.pairsX);
        __m256i hi = acrossTwo<Pairs>(p, first + j + 2, w + 8 * (j + 2), pairStride, pl.pairsX);
        __m256i packed = _mm256_packus_epi32(meanAvx2(lo, half, recip), meanAvx2(hi, half, recip));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j),
                            _mm256_permute4x64_epi64(packed, 0xd8));
      }
    }

    ZOR_AVX2 void acrossAvx2(const Avx2Plan& pl, int sy, uint16_t* out) {
      const uint8_t* sp = pl.srcColumn + static_cast<ptrdiff_t>(sy - pl.job.srcOrigin.y) * pl.srcRowBytes;
      const uint8_t* p = sp - static_cast<ptrdiff_t>(pl.spanX) * 4;
      // One pair (up to two taps) covers every reduction down to a half
      // and every enlargement.
      if (pl.pairsX == 1)
        acrossQuads<1>(pl, p, out);
      else
        acrossQuads<0>(pl, p, out);
      for (int j = pl.pairedUpTo / 4 * 4; j < pl.width; j++) acrossOne(pl, sp, j, out);
    }

    // The rows of one output row, paired for multiply-adds; an odd last
    // row pairs with itself at weight 0.
    struct RowPairs {
      int count;
      __m256i weights[ringRows / 2];
      const uint16_t* a[ringRows / 2];
      const uint16_t* b[ringRows / 2];
    };

    // Four pixels' channels (16 words) from word i of the rows, weighed,
    // averaged and narrowed to words.
    ZOR_AVX2 inline __m256i downFour(const RowPairs& rp, int i, __m256i half, __m256i recip) {
      __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
      for (int m = 0; m < rp.count; m++) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rp.a[m] + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rp.b[m] + i));
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), rp.weights[m]));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), rp.weights[m]));
      }
      return _mm256_packus_epi32(meanAvx2(lo, half, recip), meanAvx2(hi, half, recip));
    }

    // Output row = the weighted rows, averaged and narrowed to bytes.
    ZOR_AVX2 void downAvx2(const Avx2Plan& pl, const uint16_t* const* rows, const uint32_t* w,
                           int taps, uint8_t* dst) {
      RowPairs rp;
      rp.count = (taps + 1) / 2;
      for (int m = 0; m < rp.count; m++) {
        bool odd = 2 * m + 1 >= taps;
        rp.weights[m] = _mm256_set1_epi32(static_cast<int>(w[2 * m] | (odd ? 0 : w[2 * m + 1]) << 16));
        rp.a[m] = rows[2 * m];
        rp.b[m] = odd ? rows[2 * m] : rows[2 * m + 1];
      }
      const __m256i half = _mm256_set1_epi32(static_cast<int>(pl.halfY));
      const __m256i recip = _mm256_set1_epi32(static_cast<int>(pl.recipY));
      const int words = 4 * pl.width, whole = words / 32 * 32;
      int i = 0;
      for (; i < whole; i += 32) {
        __m256i bytes = _mm256_packus_epi16(downFour(rp, i, half, recip), downFour(rp, i + 16, half, recip));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_permute4x64_epi64(bytes, 0xd8));
      }
      for (; i < words; i++) {
        uint32_t sum = 0;
        for (int k = 0; k < taps; k++) sum += rows[k][i] * w[k];
        dst[i] = static_cast<uint8_t>((sum + pl.halfY) * pl.recipY >> recipBits);
      }
    }
#undef ZOR_AVX2

    // Whether the sizes suit the kernel: pairs of weights in 16 bits, and
    // the ring in the working rows (which hold 32 bytes an output column).
    bool avx2Fits(const Scaler::Job& job) {
      return haveAvx2() && job.y->taps <= ringRows && !job.x->pairs.empty() && !job.y->pairs.empty();
    }

    void scaleRgb888Avx2(const Scaler::Job& job) {
      const Scaler::Coords& co = *job.coords;
      const Scaler::Axis& ax = *job.x;
      const Scaler::Axis& ay = *job.y;
      const int dH = co.dstSz.y;
      Avx2Plan pl{job, job.width, job.dstOrigin.x, 0, 0, (ax.taps + 1) / 2, 0,
                  static_cast<uint32_t>(co.srcSz.x / 2),
                  static_cast<uint32_t>((int64_t(1) << recipBits) / co.srcSz.x),
                  static_cast<uint32_t>(co.srcSz.y / 2),
                  static_cast<uint32_t>((int64_t(1) << recipBits) / co.srcSz.y), nullptr, 0};
      pl.spanX = ax.first[pl.x0];
      pl.spanW = ax.first[pl.x0 + pl.width - 1] + ax.taps - pl.spanX;
      // An odd tap count loads one pixel more than it weighs; near the
      // span's end that pixel may lie past the source's memory.
      pl.pairedUpTo = pl.width;
      while (pl.pairedUpTo > 0 &&
             ax.first[pl.x0 + pl.pairedUpTo - 1] - pl.spanX + 2 * pl.pairsX > pl.spanW)
        pl.pairedUpTo--;
      pl.srcRowBytes = static_cast<ptrdiff_t>(job.srcStride) * 4;
      pl.srcColumn = job.src + static_cast<ptrdiff_t>(pl.spanX - job.srcOrigin.x) * 4;

      uint16_t* ring[ringRows];
      int held[ringRows];
      for (int r = 0; r < ringRows; r++) {
        ring[r] = static_cast<uint16_t*>(job.hrow) + static_cast<size_t>(r) * 4 * static_cast<size_t>(pl.width);
        held[r] = -1;
      }
      const ptrdiff_t dstRowBytes = static_cast<ptrdiff_t>(job.dstStride) * 4;
      uint8_t* dst = job.dst;
      for (int i = 0; i < job.height; i++, dst += dstRowBytes) {
        const int oy = job.dstOrigin.y + i;
        const uint16_t* rows[ringRows];
        uint32_t w[ringRows];
        for (int k = 0; k < ay.taps; k++) {
          w[k] = ay.weight[static_cast<size_t>(k) * static_cast<size_t>(dH) + static_cast<size_t>(oy)];
          int sy = ay.first[oy] + k;
          int slot = sy % ay.taps;
          rows[k] = ring[slot];
          // A row of weight 0 may lie outside the source rows fetched;
          // whatever its slot holds is multiplied by 0.
          if (w[k] == 0 || held[slot] == sy) continue;
          acrossAvx2(pl, sy, ring[slot]);
          held[slot] = sy;
        }
        downAvx2(pl, rows, w, ay.taps, dst);
      }
    }
#endif

    void scaleRgb888(const Scaler::Job& job) {
#ifdef ZOR_SCALE_AVX2
      if (avx2Fits(job)) {
        scaleRgb888Avx2(job);
        return;
      }
#endif
#ifdef ZOR_SCALE_BUILDS
      if (haveAvx2()) {
        scaleRgb888LanesForAvx2(job);
        return;
      }
#endif
      scaleRgb888Lanes(job);
    }
    const Scaler::ScaleFn scaleRgb222 = scaleFixed<1, FixedLayout<4, 2, 0, 3, 3, 3>>;

    const Scaler::ScaleFn generalTable[16] = {
      scaleGeneric<1, 1, true>, scaleGeneric<1, 2, true>, scaleGeneric<1, 3, true>, scaleGeneric<1, 4, true>,
      scaleGeneric<2, 1, true>, scaleGeneric<2, 2, true>, scaleGeneric<2, 3, true>, scaleGeneric<2, 4, true>,
      scaleGeneric<3, 1, true>, scaleGeneric<3, 2, true>, scaleGeneric<3, 3, true>, scaleGeneric<3, 4, true>,
      scaleGeneric<4, 1, true>, scaleGeneric<4, 2, true>, scaleGeneric<4, 3, true>, scaleGeneric<4, 4, true>,
    };

    const Scaler::ScaleFn bytePixelTable[4] = {
      scaleGeneric<1, 1, true>, scaleGeneric<1, 2, false>, scaleGeneric<1, 3, true>,
      scaleGeneric<1, 4, false>,
    };

    const Scaler::ScaleFn sameFormatTable[8] = {
      scaleSameFormat<1, 3>, scaleSameFormat<2, 3>, scaleSameFormat<3, 3>, scaleSameFormat<4, 3>,
      nullptr, scaleSameFormat<2, 4>, nullptr, scaleSameFormat<4, 4>,
    };

    // Channels wider than 8 bits could overflow the 32-bit sums in their own
    // range; the general kernels bring them to 0..255 first.
    bool hasWideChannel(const PixelFormat& pf) {
      return pf.redMax > 255 || pf.greenMax > 255 || pf.blueMax > 255 || pf.alphaMax > 255;
    }

  }

  void Scaler::Axis::build(int srcSize, int dstSize) {
    // On the common grid a source pixel is dstSize units long and an
    // output pixel srcSize units; the weights are their overlaps.
    const int64_t s = srcSize, d = dstSize;
    taps = 0;
    for (int64_t j = 0; j < d; j++) {
      int64_t lo = j * s / d, hi = ((j + 1) * s + d - 1) / d;
      taps = std::max(taps, static_cast<int>(hi - lo));
    }
    first.assign(static_cast<size_t>(dstSize), 0);
    weight.assign(static_cast<size_t>(taps) * static_cast<size_t>(dstSize), 0);
    for (int64_t j = 0; j < d; j++) {
      int64_t lo = j * s / d, hi = ((j + 1) * s + d - 1) / d;
      // The taps stay inside the source: the last ones start early, with
      // zero weights in front.
      int64_t start = std::min(lo, s - taps);
      first[static_cast<size_t>(j)] = static_cast<int32_t>(start);
      for (int64_t i = lo; i < hi; i++) {
        int64_t overlap = std::min((i + 1) * d, (j + 1) * s) - std::max(i * d, j * s);
        weight[static_cast<size_t>(i - start) * static_cast<size_t>(dstSize) +
               static_cast<size_t>(j)] = static_cast<uint32_t>(overlap);
      }
    }
    // An overlap is at most one pixel of either size.
    pairs.clear();
    if (std::min(s, d) > 32767) return;
    const size_t n = static_cast<size_t>(dstSize), pairCount = (static_cast<size_t>(taps) + 1) / 2;
    pairs.assign(pairCount * n * 8, 0);
    for (size_t m = 0; m < pairCount; m++)
      for (size_t j = 0; j < n; j++)
        for (size_t t = 0; t < 2 && 2 * m + t < static_cast<size_t>(taps); t++)
          for (size_t c = 0; c < 4; c++)
            pairs[(m * n + j) * 8 + 2 * c + t] = static_cast<int16_t>(weight[(2 * m + t) * n + j]);
  }

  Scaler::Scaler() : dstCM(nullptr), rowLength(0), source(nullptr), scaleFn(nullptr) {}

  Scaler::~Scaler() {}

  void Scaler::setSource(rfb::PixelBuffer* pb, bool useSourceFormat) {
    source = pb;
    coords_.srcSz = Point(pb->width(), pb->height());
    if (useSourceFormat) {
      dstPF = pb->getPf();
      dstCM = pb->getColourMap();
    }
    update();
  }

  void Scaler::update() {
    if (!source) return;
    rowLength = std::max(rowLength, coords_.dstSz.x);
    scaleFn = getScaleFn(source->getPf(), dstPF);
  }

  void Scaler::plan() {
    const Point& s = coords_.srcSz;
    const Point& d = coords_.dstSz;
    if (planned.srcSz.x != s.x || planned.dstSz.x != d.x) axisX.build(s.x, d.x);
    if (planned.srcSz.y != s.y || planned.dstSz.y != d.y) axisY.build(s.y, d.y);
    planned = coords_;
    // Four channels of a source row and of two output rows.
    size_t need = 4 * (static_cast<size_t>(s.x) + 2 * static_cast<size_t>(rowLength));
    if (work.size() < need) work.resize(need);
  }

  Scaler::ScaleFn Scaler::getScaleFn(const PixelFormat& srcPF, const PixelFormat& dstPF) {
    int srcIdx = srcPF.bpp / 8 - 1;
    int dstIdx = dstPF.bpp / 8 - 1;
    PLAT_ASSERT(srcIdx >= 0 && srcIdx <= 3 && dstIdx >= 0 && dstIdx <= 3);
    if (srcPF.equal(dstPF) && dstPF.trueColour && dstPF.isNativeEndian() &&
        !hasWideChannel(dstPF)) {
      if (dstPF.equal(PixelFormat::rgb222())) return scaleRgb222;
      if (dstPF.equal(PixelFormat::rgb565())) return rgb565Build();
      if (dstPF.equal(PixelFormat::rgb888())) return scaleRgb888;
      return sameFormatTable[dstIdx + (dstPF.alphaMax ? 4 : 0)];
    }
    if (srcPF.alphaMax || dstPF.alphaMax) return nullptr;
    if (srcPF.bpp == 8 && dstPF.isNativeEndian()) return bytePixelTable[dstIdx];
    return generalTable[srcIdx * 4 + dstIdx];
  }

  void Scaler::getImage(void* buf, const Rect& r, int stride) {
    if (r.tl.x >= r.br.x || r.tl.y >= r.br.y) return;
    if (!scaleFn) throw plat::AssertionFail("scaleFn", __FILE__, __LINE__);
    PLAT_ASSERT(coords_.srcSz.x > 0 && coords_.srcSz.y > 0 && coords_.dstSz.x > 0 &&
                coords_.dstSz.y > 0);
    const Point& s = coords_.srcSz;
    const Point& d = coords_.dstSz;
    // The common grid is s x d units long on each axis and must fit in int.
    const int64_t gridMax = 0x7fffffff;
    if (int64_t(s.x) * d.x + d.x > gridMax || int64_t(s.y) * d.y + d.y > gridMax)
      throw plat::AssertionFail("scaled sizes fit the grid", __FILE__, __LINE__);
    // A request outside the output, or a source that shrank since
    // setSource, would make the kernel run past its row or the source.
    if (r.tl.x < 0 || r.tl.y < 0 || r.br.x > d.x || r.br.y > d.y || r.width() > rowLength ||
        source->width() < s.x || source->height() < s.y)
      throw plat::AssertionFail("request inside the output and the source", __FILE__, __LINE__);

    plan();
    const Point origin(axisX.first[r.tl.x], r.tl.y * s.y / d.y);
    Rect srcRect(origin.x, origin.y, axisX.first[r.br.x - 1] + axisX.taps,
                 (r.br.y * s.y + d.y - 1) / d.y);
    int srcStride;
    const uint8_t* src = source->getPixelsR(srcRect + source->getRect().tl, &srcStride);
    Job job;
    job.width = r.width();
    job.height = r.height();
    job.dst = static_cast<uint8_t*>(buf);
    job.dstStride = stride ? stride : r.width();
    job.dstPF = &dstPF;
    job.dstCM = dstCM;
    job.src = src;
    job.srcStride = srcStride;
    job.srcPF = &source->getPf();
    job.srcCM = source->getColourMap();
    job.srcOrigin = origin;
    job.dstOrigin = r.tl;
    job.coords = &coords_;
    job.x = &axisX;
    job.y = &axisY;
    uint32_t* words = work.data();
    job.plane = words;
    job.hrow = words + 4 * static_cast<size_t>(s.x);
    job.acc = words + 4 * (static_cast<size_t>(s.x) + static_cast<size_t>(rowLength));
    scaleFn(job);
  }

}
