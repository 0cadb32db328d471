/*
 * Combines a rectangle of one buffer with another, converting between their formats pixel by
 * pixel. PixelBuffer::applyPixelOp clips the rectangle, hands plain copies between equal formats
 * to imageRect, and sends the rest to composite. composite picks a codec, ByteChannels for common
 * 32-bit layouts or AnyFormat, and runs compositeRows for the two pixel sizes. There each pixel is
 * loaded, expanded to Rgba, passed through the operation, packed and stored. The public pixelOp
 * functions also act as identifiers: their addresses select versions that the compiler can inline.
 */
#include "lib2/rfb/PixelOp.h"

#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/PixelAccess.h"

namespace {

  plat::LogWriter vlog("PixelOp");

  using namespace rfb;

  inline void copyOp(const Rgba& s, Rgba& d) { d = s; }

  inline void greyOp(const Rgba& s, Rgba& d) {
    // The weights add up to 65536, so white stays 255 after the shift. Pure red gives 255 * 19661
    // >> 16 = 76.
    int grey = (s.r * 19661 + s.g * 38666 + s.b * 7209) >> 16;
    d.r = d.g = d.b = grey;
    d.a = s.a;
  }

  // Expects source colours already multiplied by alpha, so they are added as they are. With s.a =
  // 128, s.r = 128 and d.r = 200, the destination keeps (127 * 200 + 127) / 255 = 100 and the
  // result is 228. A source channel above its alpha could push the sum past 255.
  inline void overOp(const Rgba& s, Rgba& d) {
    int t = 255 - s.a;
    d.r = (t * d.r + 127) / 255 + s.r;
    d.g = (t * d.g + 127) / 255 + s.g;
    d.b = (t * d.b + 127) / 255 + s.b;
    d.a = s.a + (t * d.a + 127) / 255;
  }

  // Scales colours by alpha with rounding: 200 at alpha 128 becomes (128 * 200 + 127) / 255 = 100.
  inline void premultiplyOp(const Rgba& s, Rgba& d) {
    d.r = (s.a * s.r + 127) / 255;
    d.g = (s.a * s.g + 127) / 255;
    d.b = (s.a * s.b + 127) / 255;
    d.a = s.a;
  }

  // Undoes premultiplyOp up to rounding: 100 at alpha 128 becomes (25500 + 64) / 128 = 199, where
  // 200 went in. Alpha 0 has lost its colour and would divide by zero, so it gives black.
  inline void unpremultiplyOp(const Rgba& s, Rgba& d) {
    if (s.a == 0) {
      d.r = d.g = d.b = 0;
    } else {
      d.r = (s.r * 255 + s.a / 2) / s.a;
      d.g = (s.g * 255 + s.a / 2) / s.a;
      d.b = (s.b * 255 + s.a / 2) / s.a;
    }
    d.a = s.a;
  }

  // An operation known at compile time, or any other through its pointer.
  template <void (*F)(const Rgba&, Rgba&), bool ReadsDestination>
  struct KnownOp {
    // False lets compositeRows skip loading and expanding the destination pixel, so F must then
    // set all of d from s.
    static constexpr bool readsDestination = ReadsDestination;
    void operator()(const Rgba& s, Rgba& d) const { F(s, d); }
  };
  // A function known only by pointer may use the old destination, so it is always loaded.
  struct OtherOp {
    static constexpr bool readsDestination = true;
    PixelOp op;
    void operator()(const Rgba& s, Rgba& d) const { op(s, d); }
  };

  // The pointers address the first pixel of the clipped rectangle; strides count pixels, not
  // bytes.
  struct Side {
    const uint8_t* src;
    int srcStride;
    uint8_t* dst;
    int dstStride;
    int width, height;
  };

  // Any format: the conversions of PixelFormat with the buffer's colour map.
  // Reading a colour-mapped 8-bit pixel or a native-order true-colour pixel
  // with channels of up to 8 bits goes through tables filled by those same
  // conversions, so that the loop makes no division or virtual call per
  // pixel; a colour-mapped destination remembers its last nearest entry.
  class AnyFormat {
  public:
    // A copy: stores through the byte pointers could alias the original.
    AnyFormat(const PixelFormat& pf, const ColourMap* cm)
      : pf(pf), cm(cm), mode(Convert), lastPixel(0), lastValid(false) {
      // One byte has only 256 values, so every possible pixel is converted once up front.
      if (!pf.trueColour && pf.bpp == 8) {
        mode = Palette;
        for (uint32_t i = 0; i < 256; i++) pf.pixelToRgba(i, &palette[i], cm);
      } else if (pf.trueColour && pf.isNativeEndian() && pf.redMax <= 255 && pf.greenMax <= 255 &&
                 pf.blueMax <= 255 && pf.alphaMax <= 255 && pf.redShift < 32 &&
                 pf.greenShift < 32 && pf.blueShift < 32 && pf.alphaShift < 32) {
        // The conditions above keep each masked value inside a 256-entry table and each shift
        // below the width of the word.
        mode = Channels;
        fillChannel(0, pf.redMax, pf.redShift);
        fillChannel(1, pf.greenMax, pf.greenShift);
        fillChannel(2, pf.blueMax, pf.blueShift);
        fillChannel(3, pf.alphaMax, pf.alphaShift);
      }
    }
    [[gnu::always_inline]] void toRgba(uint32_t p, Rgba* c) const {
      if (mode == Palette) {
        *c = palette[p & 255];
      } else if (mode == Channels) {
        c->r = channel[0][p >> pf.redShift & pf.redMax];
        c->g = channel[1][p >> pf.greenShift & pf.greenMax];
        c->b = channel[2][p >> pf.blueShift & pf.blueMax];
        c->a = channel[3][p >> pf.alphaShift & pf.alphaMax];
      } else {
        pf.pixelToRgba(p, c, cm);
      }
    }
    // A nearest colour search is costly, and neighbouring pixels are often alike, so a repeated
    // colour reuses the last answer. lastValid covers the first pixel, when there is no answer
    // yet.
    [[gnu::always_inline]] uint32_t fromRgba(const Rgba& c) {
      if (pf.trueColour) return pf.rgbaToPixel(c, cm);
      if (!lastValid || !(c == lastColour)) {
        lastPixel = pf.rgbaToPixel(c, cm);
        lastColour = c;
        lastValid = true;
      }
      return lastPixel;
    }

  private:
    // Converts pixels in which only this channel is set and keeps its result. A 5-bit red fills
    // entries 0 to 31, with 132 at entry 16. A maximum of 0 fills entry 0 alone, which for alpha
    // holds 255, so pixels without alpha come out opaque.
    void fillChannel(int index, int max, int shift) {
      for (int v = 0; v <= max; v++) {
        Rgba c;
        pf.pixelToRgba(static_cast<uint32_t>(v) << shift, &c, cm);
        channel[index][v] = static_cast<uint8_t>(index == 0 ? c.r : index == 1 ? c.g : index == 2 ? c.b : c.a);
      }
    }

    const PixelFormat pf;
    const ColourMap* cm;
    enum { Convert, Palette, Channels } mode;
    Rgba palette[256];
    uint8_t channel[4][256];
    Rgba lastColour;
    uint32_t lastPixel;
    bool lastValid;
  };

  // 32-bit true colour with 8-bit channels in native order (the usual
  // framebuffer and cursor formats): the same results as AnyFormat without
  // rescaling or byte swapping.
  class ByteChannels {
  public:
    explicit ByteChannels(const PixelFormat& pf)
      : rs(pf.redShift), gs(pf.greenShift), bs(pf.blueShift), as(pf.alphaShift),
        alpha(pf.alphaMax == 255) {}
    // Shifts up to 24 keep an 8-bit channel inside the 32-bit word. Alpha must be absent or 8 bits
    // wide, as nothing is rescaled here.
    static bool suits(const PixelFormat& pf) {
      return pf.bpp == 32 && pf.trueColour && !pf.bigEndian && pf.redMax == 255 &&
             pf.greenMax == 255 && pf.blueMax == 255 && (pf.alphaMax == 0 || pf.alphaMax == 255) &&
             pf.redShift <= 24 && pf.greenShift <= 24 && pf.blueShift <= 24 && pf.alphaShift <= 24;
    }
    [[gnu::always_inline]] void toRgba(uint32_t p, Rgba* c) const {
      c->r = p >> rs & 255;
      c->g = p >> gs & 255;
      c->b = p >> bs & 255;
      c->a = alpha ? p >> as & 255 : 255;
    }
    uint32_t fromRgba(const Rgba& c) const {
      uint32_t p = static_cast<uint32_t>(c.r) << rs | static_cast<uint32_t>(c.g) << gs |
                   static_cast<uint32_t>(c.b) << bs;
      // Without an alpha channel its bits stay 0, as in rgbaToPixel.
      return alpha ? p | static_cast<uint32_t>(c.a) << as : p;
    }

  private:
    const int rs, gs, bs, as;
    const bool alpha;
  };

  // S and D are the bytes per pixel of source and destination, fixed at compile time so that loads
  // and stores need no size test. dst is not const because AnyFormat updates its remembered colour
  // while packing.
  template <int S, int D, typename Op, typename SrcCodec, typename DstCodec>
  void compositeRows(const Side& io, const SrcCodec& src, DstCodec& dst, Op op) {
    const uint8_t* srcRow = io.src;
    uint8_t* dstRow = io.dst;
    // Widened before multiplying, so that large strides do not overflow int.
    ptrdiff_t srcRowBytes = static_cast<ptrdiff_t>(io.srcStride) * S;
    ptrdiff_t dstRowBytes = static_cast<ptrdiff_t>(io.dstStride) * D;
    for (int y = 0; y < io.height; y++, srcRow += srcRowBytes, dstRow += dstRowBytes) {
      const uint8_t* sp = srcRow;
      uint8_t* dp = dstRow;
      for (int x = 0; x < io.width; x++, sp += S, dp += D) {
        Rgba s, d;
        src.toRgba(Pix<S>::get(sp), &s);
        if (Op::readsDestination) dst.toRgba(Pix<D>::get(dp), &d);
        op(s, d);
        Pix<D>::put(dp, dst.fromRgba(d));
      }
    }
  }

  template <typename Op>
  void composite(const Side& io, const PixelFormat& spf, const ColourMap* srcMap,
                 const PixelFormat& dpf, const ColourMap* dstMap, Op op) {
    if (ByteChannels::suits(spf) && ByteChannels::suits(dpf)) {
      ByteChannels src(spf), dst(dpf);
      compositeRows<4, 4>(io, src, dst, op);
      return;
    }
    // Other pixel sizes draw nothing.
    if (!supportedBytesPerPixel(spf.bpp) || !supportedBytesPerPixel(dpf.bpp)) return;
    AnyFormat src(spf, srcMap), dst(dpf, dstMap);
    // The nested calls turn both run-time sizes into template arguments, giving 16 loops for each
    // operation.
    withPixelSize(supportedBytesPerPixel(dpf.bpp), [&](auto d) {
      withPixelSize(supportedBytesPerPixel(spf.bpp), [&](auto s) {
        compositeRows<decltype(s)::value, decltype(d)::value>(io, src, dst, op);
      });
    });
  }

}

namespace rfb {

  void pixelOpCopy(const Rgba& s, Rgba& d) { copyOp(s, d); }
  void pixelOpToGrey(const Rgba& s, Rgba& d) { greyOp(s, d); }
  void pixelOpOver(const Rgba& s, Rgba& d) { overOp(s, d); }
  void pixelOpPremultiply(const Rgba& s, Rgba& d) { premultiplyOp(s, d); }
  void pixelOpUnpremultiply(const Rgba& s, Rgba& d) { unpremultiplyOp(s, d); }

  // Pixel sp of this buffer lands on dr.tl. With sp (5,5) and dr.tl (20,30) the shift is (15,25),
  // which is added to go from source to destination coordinates and subtracted to go back.
  void PixelBuffer::applyPixelOp(const Point& sp, FullFramePixelBuffer* dst, const Rect& dr,
                                 PixelOp op) {
    Point shift = dr.tl - sp;
    // Clips to the destination and to the source moved into destination coordinates, so both row
    // pointers stay within their buffers.
    Rect r = dr.intersect(dst->getRect()).intersect(getRect() + shift);
    if (r.is_empty()) return;
    Rect srcRect = r - shift;

    // Without alpha each source pixel is opaque and over would yield just the source. Changing op
    // before the next test lets such draws use the direct copy too.
    if (op == pixelOpOver && format.alphaMax == 0) op = pixelOpCopy;
    if (op == pixelOpCopy && format.equal(dst->getPf())) {
      int srcStride;
      const uint8_t* src = getPixelsR(srcRect, &srcStride);
      dst->imageRect(r, src, srcStride);
      return;
    }

    Side io;
    io.src = getPixelsR(srcRect, &io.srcStride);
    io.dst = dst->getPixelsRW(r, &io.dstStride);
    io.width = r.width();
    io.height = r.height();
    const ColourMap* srcMap = getColourMap();
    const ColourMap* dstMap = dst->getColourMap();
    const PixelFormat& dpf = dst->getPf();
    // Comparing addresses picks a loop with the operation built in. Any other function is called
    // through its pointer for each pixel, and a null op draws nothing.
    if (op == pixelOpCopy)
      composite(io, format, srcMap, dpf, dstMap, KnownOp<copyOp, false>());
    else if (op == pixelOpOver)
      composite(io, format, srcMap, dpf, dstMap, KnownOp<overOp, true>());
    else if (op == pixelOpPremultiply)
      composite(io, format, srcMap, dpf, dstMap, KnownOp<premultiplyOp, false>());
    else if (op == pixelOpUnpremultiply)
      composite(io, format, srcMap, dpf, dstMap, KnownOp<unpremultiplyOp, false>());
    else if (op == pixelOpToGrey)
      composite(io, format, srcMap, dpf, dstMap, KnownOp<greyOp, false>());
    else if (op)
      composite(io, format, srcMap, dpf, dstMap, OtherOp{op});
  }

}
