#include "lib2/qnutil/Scaler.h"

#include "lib1/plat/Exception.h"
#include "lib2/rfb/ColourMap.h"

#include <algorithm>
#include <cstring>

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

    // The common formats are also built for AVX2, whose 32-bit multiplies
    // and wider registers more than double their speed; the loader picks
    // the build the processor runs. Everything they call is inlined into
    // each build.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZOR_SCALE_CLONES __attribute__((target_clones("avx2", "default"), flatten))
#else
#define ZOR_SCALE_CLONES
#endif
    ZOR_SCALE_CLONES void scaleRgb565(const Scaler::Job& job) {
      scaleFixed<2, FixedLayout<11, 5, 0, 31, 63, 31>>(job);
    }
    ZOR_SCALE_CLONES void scaleRgb888(const Scaler::Job& job) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // Blue, green and red are bytes 0 to 2 in memory; byte 3 holds none.
      ByteLanes<3> lanes;
      walk<3>(job, lanes, lanes);
#else
      scaleFixed<4, FixedLayout<16, 8, 0, 255, 255, 255>>(job);
#endif
    }
#undef ZOR_SCALE_CLONES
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
      if (dstPF.equal(PixelFormat::rgb565())) return scaleRgb565;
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
