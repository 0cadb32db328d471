/*
 * Converts a rectangle of another buffer's pixels by reading precomputed tables, so the colour
 * arithmetic is done once per table entry and not once per pixel. Setting a buffer, format or
 * colour map leads to initTranslation, which picks a strategy, has the tables built, records where
 * each begins in lookup and selects a loop compiled for the two pixel sizes. getImage then runs
 * that loop, and getPixelsR does the same into a scratch buffer. A null translateFn means that
 * pixels pass through unchanged, and a null underlying means that there are none. The loops trust
 * lookup completely, so its offsets and entry size must match what the table builders wrote.
 */
#include "lib2/rfb/TransPixelBuffer.h"

#include "lib1/plat/Exception.h"
#include "lib2/rfb/ColourCube.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/PixelAccess.h"
#include "lib2/rfb/transInitTempl.h"

namespace {

  using rfb::Pix;
  using rfb::TransPixelBuffer;

  // The table entry for each output pixel size. 3-byte output shares the 4-byte entry, so this
  // must agree with the entry size used when the table is built and with entryBytes in
  // initTranslation.
  template <int OutBytes> struct Entry { typedef uint32_t type; };
  template <> struct Entry<1> { typedef uint8_t type; };
  template <> struct Entry<2> { typedef uint16_t type; };

  // The memory byte of a host-order pixel of n bytes that holds the bits
  // from shift on.
  int byteOf(int shift, int n) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    (void)n;
    // A channel at shift 16 is byte 2 of the pixel here; in the big-endian branch below, a 4-byte
    // pixel has it at 4 - 1 - 2 = 1.
    return shift / 8;
#else
    return n - 1 - shift / 8;
#endif
  }

  // Reverses the bytes the pixel really has: for 3 bytes 0x112233 becomes 0x332211, with the top
  // byte left zero.
  uint32_t swapInput(uint32_t v, int inBytes) {
    return inBytes == 4 ? rfb::swap32(v) : (v & 0xff) << 16 | (v & 0xff00) | (v >> 16 & 0xff);
  }

  // One table read per pixel.
  template <int In, int Out>
  void simpleLoop(const TransPixelBuffer::Lookup& l, const uint8_t* in, int inStride,
                  uint8_t* out, int outStride, int width, int height) {
    typedef typename Entry<Out>::type T;
    const T* table = reinterpret_cast<const T*>(l.red);
    for (int y = 0; y < height; y++) {
      // Strides count pixels, hence the factor In; widening before the multiplication keeps large
      // offsets from overflowing int.
      const uint8_t* ip = in + static_cast<ptrdiff_t>(y) * inStride * In;
      uint8_t* op = out + static_cast<ptrdiff_t>(y) * outStride * Out;
      for (int x = 0; x < width; x++, ip += In, op += Out) {
        uint32_t v = Pix<In>::get(ip);
        // Inputs of 1 or 2 bytes index the table with the raw value, since it has an entry for
        // each one and any 16-bit swap was done while building it. Wider inputs have a table only
        // as large as their depth, so they are swapped here and then masked to stay inside it.
        if (In > 2) {
          if (l.swapInput) v = swapInput(v, In);
          v &= l.indexMask;
        }
        Pix<Out>::put(op, table[v]);
      }
    }
  }

  // Three table reads per pixel, and with a cube map one more.
  template <int In, int Out, bool CubeMap>
  void rgbLoop(const TransPixelBuffer::Lookup& l, const uint8_t* in, int inStride,
               uint8_t* out, int outStride, int width, int height) {
    typedef typename Entry<Out>::type T;
    const T* red = reinterpret_cast<const T*>(l.red);
    const T* green = reinterpret_cast<const T*>(l.green);
    const T* blue = reinterpret_cast<const T*>(l.blue);
    const T* cubeMap = reinterpret_cast<const T*>(l.cubeMap);
    uint32_t rm = l.redMax, gm = l.greenMax, bm = l.blueMax;
    int rs = l.redShift, gs = l.greenShift, bs = l.blueShift;
    for (int y = 0; y < height; y++) {
      const uint8_t* ip = in + static_cast<ptrdiff_t>(y) * inStride * In;
      uint8_t* op = out + static_cast<ptrdiff_t>(y) * outStride * Out;
      for (int x = 0; x < width; x++, ip += In, op += Out) {
        uint32_t v = Pix<In>::get(ip);
        // The shift binds tighter than the mask. The sum is either the finished pixel or, with
        // CubeMap, the number of a cube cell that cubeMap turns into the output index.
        uint32_t p = red[v >> rs & rm] + green[v >> gs & gm] + blue[v >> bs & bm];
        Pix<Out>::put(op, CubeMap ? cubeMap[p] : p);
      }
    }
  }

  // The same for input channels of whole bytes: each table is indexed by
  // a byte of the pixel, without assembling the pixel first.
  template <int In, int Out>
  void rgbByteLoop(const TransPixelBuffer::Lookup& l, const uint8_t* in, int inStride,
                   uint8_t* out, int outStride, int width, int height) {
    typedef typename Entry<Out>::type T;
    const T* red = reinterpret_cast<const T*>(l.red);
    const T* green = reinterpret_cast<const T*>(l.green);
    const T* blue = reinterpret_cast<const T*>(l.blue);
    int r = byteOf(l.redShift, In), g = byteOf(l.greenShift, In), b = byteOf(l.blueShift, In);
    for (int y = 0; y < height; y++) {
      const uint8_t* ip = in + static_cast<ptrdiff_t>(y) * inStride * In;
      uint8_t* op = out + static_cast<ptrdiff_t>(y) * outStride * Out;
      for (int x = 0; x < width; x++, ip += In, op += Out)
        Pix<Out>::put(op, red[ip[r]] + green[ip[g]] + blue[ip[b]]);
    }
  }

  // simple keys one table by the whole pixel; rgb adds up three channel entries; rgbCube sends
  // that sum through a fourth table; rgbBytes uses the tables of rgb but fetches the channels as
  // bytes.
  enum class Kind { simple, rgb, rgbCube, rgbBytes };

  template <int In, int Out> TransPixelBuffer::TranslateFn loopFor(Kind kind) {
    switch (kind) {
    case Kind::simple: return simpleLoop<In, Out>;
    case Kind::rgb: return rgbLoop<In, Out, false>;
    case Kind::rgbCube: return rgbLoop<In, Out, true>;
    case Kind::rgbBytes: return In > 1 ? rgbByteLoop<In, Out> : rgbLoop<In, Out, false>;
    }
    return nullptr;
  }

  [[noreturn]] void assertionFailed(const char* expression, int line) {
    plat::fatalError(plat::AssertionFail(expression, "lib2/rfb/TransPixelBuffer.cxx",
                                         static_cast<unsigned>(line)));
  }

  // Shifts of 32 or more move every bit out; the loops shift by less.
  int loopShift(int s) { return s < 32 ? s : 31; }

}

namespace rfb {

  TransPixelBuffer::TransPixelBuffer(bool rgbTablesFor16)
    : useRGBTablesFor16(rgbTablesFor16), underlying(nullptr), translateFn(nullptr),
      outColourMap(nullptr), lookup() {
    width_ = height_ = 0;
    colourMap = nullptr;
  }

  // Defined here because the header only declares ColourCube and ManagedPixelBuffer, and
  // unique_ptr needs the complete types to delete them.
  TransPixelBuffer::~TransPixelBuffer() {}

  void TransPixelBuffer::setUnderlying(PixelBuffer* pb) {
    bool had = underlying != nullptr;
    underlying = pb;
    if (!pb) {
      width_ = height_ = 0;
      origin = Point();
      return;
    }
    width_ = pb->width();
    height_ = pb->height();
    origin = pb->getRect().tl;
    // The tables can stay if the input format is the same, but only if there was a buffer before:
    // without one, setPF and setColourMap just store their values and leave the tables out of
    // date.
    if (had && pb->getPf().equal(inPF)) return;
    inPF = pb->getPf();
    initTranslation();
  }

  void TransPixelBuffer::setPF(const PixelFormat& pf) {
    if (pf.equal(format)) return;
    format = pf;
    if (underlying) initTranslation();
  }

  void TransPixelBuffer::setColourMap(ColourMap* cm) {
    outColourMap = cm;
    // Rebuilds even for the same pointer, because the map's colours are worked into the tables and
    // may have changed.
    if (underlying) initTranslation();
  }

  void TransPixelBuffer::setLimitPF(const PixelFormat& pf) {
    if (pf.trueColour) limitPF.reset(new PixelFormat(pf));
  }

  // The caller's map comes first, then the cube made for true-colour input, then the map of the
  // buffer read from. initTranslation relies on this order when it asks for the output map.
  ColourMap* TransPixelBuffer::getColourMap() const {
    if (outColourMap) return outColourMap;
    if (cube) return cube.get();
    return underlying ? underlying->getColourMap() : colourMap;
  }

  void TransPixelBuffer::initTranslation() {
    if (!inPF.depthAndBppAreValid()) assertionFailed("inPF.depthAndBppAreValid()", __LINE__);
    if (!format.depthAndBppAreValid()) assertionFailed("pf.depthAndBppAreValid()", __LINE__);
    // Both are cleared before any choice is made: a leftover cube would be returned by
    // getColourMap, and the early returns below need translateFn null to mean pass-through.
    cube.reset();
    translateFn = nullptr;

    const PixelFormat* limit = limitPF.get();
    ColourMap* inCM = underlying->getColourMap();
    bool simpleInput = inPF.bpp == 8 || (inPF.bpp == 16 && !useRGBTablesFor16);
    Kind kind = Kind::simple;
    if (format.trueColour) {
      // Equal formats still need tables when the limit is coarser, for example a limit of depth 16
      // on output of depth 24.
      if (inPF.equal(format) && !(limit && limit->depth < format.depth)) return;
      if (!inPF.trueColour || simpleInput) {
        initSimpleTable(table, inPF, inCM, format, nullptr, limit);
      } else {
        initRGBTables(table, inPF, format, limit);
        kind = Kind::rgb;
      }
    } else if (inPF.trueColour) {
      int n = ColourCube::cubeSizeForDepth(format.depth);
      cube.reset(new ColourCube(n, n, n));
      // Must follow the creation of the cube, which is the map returned here when the caller has
      // set none.
      ColourMap* outCM = getColourMap();
      if (simpleInput) {
        initSimpleTable(table, inPF, nullptr, format, outCM, nullptr);
      } else if (outCM->isOrthogonal()) {
        initCubeTables(table, inPF, format, outCM, nullptr, nullptr);
        kind = Kind::rgb;
      } else {
        // Such a map's indexes can't be summed from separate channels, so the tables address the
        // cube and a further map leads from each cell to the nearest entry of outCM.
        initCubeTables(table, inPF, format, cube.get(), cube.get(), outCM);
        kind = Kind::rgbCube;
      }
    } else {
      // The indexes can be passed on as they are, since getColourMap then hands out the input's
      // own map.
      if (inPF.bpp == format.bpp && !outColourMap) return;
      initSimpleTable(table, inPF, inCM, format, getColourMap(), nullptr);
    }

    size_t entryBytes = format.bpp == 8 ? 1 : format.bpp == 16 ? 2 : 4;
    lookup = Lookup();
    lookup.red = table.get();
    // The tables lie end to end, each with max + 1 entries. For channel maxima 31, 63, 31 and
    // 4-byte entries, green starts at byte 128, blue at 384 and the cube map at 512.
    lookup.green = lookup.red + (inPF.redMax + 1u) * entryBytes;
    lookup.blue = lookup.green + (inPF.greenMax + 1u) * entryBytes;
    lookup.cubeMap = lookup.blue + (inPF.blueMax + 1u) * entryBytes;
    lookup.redMax = inPF.redMax;
    lookup.greenMax = inPF.greenMax;
    lookup.blueMax = inPF.blueMax;
    lookup.redShift = loopShift(inPF.redShift);
    lookup.greenShift = loopShift(inPF.greenShift);
    lookup.blueShift = loopShift(inPF.blueShift);
    lookup.indexMask = inPF.depth >= 16 ? 0xffffu : (1u << inPF.depth) - 1;
    lookup.swapInput = inPF.bigEndian && inPF.bpp > 16;
    auto wholeByte = [&](int max, int shift) { return max == 255 && shift % 8 == 0 && shift < inPF.bpp; };
    // Only plain rgb is switched to the byte loop, as that loop has no cube map step.
    if (kind == Kind::rgb && wholeByte(inPF.redMax, inPF.redShift) &&
        wholeByte(inPF.greenMax, inPF.greenShift) && wholeByte(inPF.blueMax, inPF.blueShift))
      kind = Kind::rgbBytes;
    withPixelSize(inPF.bpp / 8, [&](auto in) {
      withPixelSize(format.bpp / 8, [&](auto out) {
        translateFn = loopFor<decltype(in)::value, decltype(out)::value>(kind);
      });
    });
  }

  void TransPixelBuffer::getImage(void* dest, const Rect& r, int destStride) {
    if (!underlying) return;  // an empty buffer
    if (!translateFn) {
      underlying->getImage(dest, r, destStride);
      return;
    }
    if (r.is_empty()) return;
    int inStride;
    const uint8_t* in = underlying->getPixelsR(r, &inStride);
    // A stride of 0 asks for rows packed without a gap.
    if (destStride == 0) destStride = r.width();
    translateFn(lookup, in, inStride, static_cast<uint8_t*>(dest), destStride, r.width(),
                r.height());
  }

  const uint8_t* TransPixelBuffer::getPixelsR(const Rect& r, int* stride) {
    if (!underlying) {
      *stride = r.width();
      return nullptr;
    }
    if (!translateFn) return underlying->getPixelsR(r, stride);
    if (!scratch) scratch.reset(new ManagedPixelBuffer());
    scratch->setPF(format);
    scratch->setSize(Point(r.width(), r.height()));
    int scratchStride;
    uint8_t* pixels = scratch->getPixelsRW(scratch->getRect(), &scratchStride);
    getImage(pixels, r, scratchStride);
    *stride = r.width();
    return pixels;
  }

  void TransPixelBuffer::pixelsChanged(const Region& changed) {
    // The region needs no shifting, because setUnderlying took over the size and origin of that
    // buffer.
    if (underlying) underlying->pixelsChanged(changed);
  }

}
