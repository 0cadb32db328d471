/*
 * Fills the tables that pixel translation reads, doing the rescaling, limiting, colour matching
 * and byte ordering ahead of time. initSimpleTable works out a whole output pixel for each key,
 * while initRGBTables and initCubeTables write one run of entries per channel, whose values the
 * pixel loop adds up. Each builder replaces the caller's table and writes entries of the type that
 * withEntryType picks from the output size. The runs follow each other as red, green, blue and
 * then the optional cube map, an order on which the reader's offsets depend.
 */
#include "lib2/rfb/transInitTempl.h"

#include "lib1/plat/Exception.h"
#include "lib2/rfb/ColourCube.h"
#include "lib2/rfb/ColourMap.h"
#include "lib2/rfb/PixelFormat.h"

#include <algorithm>

namespace {

  using rfb::PixelFormat;

  // Rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. A channel with maximum 0 has no bits
  // and counts as 0, which also avoids dividing by zero.
  int rescaleTo255(int c, int max) { return max == 0 ? 0 : (c * 255 + max / 2) / max; }

  uint32_t swap24(uint32_t v) { return (v & 0xff) << 16 | (v & 0xff00) | (v >> 16 & 0xff); }

  // v's bytes in the output's order.
  uint32_t outputOrder(uint32_t v, const PixelFormat& outPF) {
    if (!outPF.bigEndian) return v;
    switch (outPF.bpp) {
    case 16: return rfb::swap16(v);
    case 24: return swap24(v);
    case 32: return rfb::swap32(v);
    default: return v;
    }
  }

  // The old table is freed first, so the two never take up memory together. The returned pointer
  // is borrowed; table keeps ownership.
  template <class T> T* allocate(std::unique_ptr<uint8_t[]>& table, size_t entries) {
    table.reset();
    table.reset(new uint8_t[entries * sizeof(T)]);
    return reinterpret_cast<T*>(table.get());
  }

  // Calls f(T()) with the entry type of the output size.
  template <class F> void withEntryType(const PixelFormat& outPF, F f) {
    switch (outPF.bpp) {
    case 8: f(uint8_t()); break;
    case 16: f(uint16_t()); break;
    default: f(uint32_t()); break;
    }
  }

  // Converts the colour to a pixel of the limit format and back, which drops the precision that
  // format can't hold.
  void limitColour(rfb::Rgb& c, const PixelFormat& limit) {
    rfb::Rgba rgba(c.r, c.g, c.b, 255);
    uint32_t p = limit.rgbaToPixel(rgba, nullptr);
    limit.pixelToRgba(p, &rgba, nullptr);
    c = rfb::Rgb(rgba.r, rgba.g, rgba.b);
  }

  uint32_t trueColourPixel(const rfb::Rgb& c, const PixelFormat& pf) {
    uint32_t r = c.r, g = c.g, b = c.b;
    // With all maxima at 255 the scaling would return its input, so it is skipped. Otherwise 200
    // for a maximum of 31 becomes (6200 + 127) / 255 = 24.
    if (!(pf.redMax == 255 && pf.greenMax == 255 && pf.blueMax == 255)) {
      r = (pf.redMax * r + 127) / 255;
      g = (pf.greenMax * g + 127) / 255;
      b = (pf.blueMax * b + 127) / 255;
    }
    return rfb::shiftLeft(r, pf.redShift) | rfb::shiftLeft(g, pf.greenShift) |
           rfb::shiftLeft(b, pf.blueShift);
  }

  // Entry i of one channel table: i of inMax rescaled to outMax in one step.
  uint32_t channelEntry(uint32_t i, uint32_t inMax, uint32_t outMax, uint32_t outShift,
                        const PixelFormat* limitPF, uint32_t limitMax) {
    if (inMax == 0) return 0;
    uint32_t v;
    if (limitPF && limitMax) {
      // Rounds to the limit's scale first and from there to the output's. With 255 for input and
      // output and a limit of 31, 200 becomes level 24 and then (6120 + 15) / 31 = 197.
      uint32_t l = (inMax / 2 + i * limitMax) / inMax;
      v = (outMax * l + limitMax / 2) / limitMax;
    } else {
      v = (i * outMax + inMax / 2) / inMax;
    }
    return rfb::shiftLeft(v, outShift);
  }

}

namespace rfb {

  // A channel has one entry for each value from 0 to its maximum, hence the 3 extra; maxima of 255
  // give 768 entries.
  size_t rgbTableEntries(const PixelFormat& inPF) {
    return static_cast<size_t>(inPF.redMax) + inPF.greenMax + inPF.blueMax + 3;
  }

  void initSimpleTable(std::unique_ptr<uint8_t[]>& table, const PixelFormat& inPF,
                       const ColourMap* inCM, const PixelFormat& outPF, const ColourMap* outCM,
                       const PixelFormat* limitPF) {
    // Colour-mapped input deeper than 16 bits per pixel keys the table by
    // its index, which is at most 8 bits deep.
    int keyBits = inPF.bpp <= 16 ? inPF.bpp : inPF.depth;
    size_t entries = size_t(1) << keyBits;
    // Depth 32 is handled apart because shifting a 32-bit value by 32 is undefined.
    uint32_t depthMask = inPF.depth >= 32 ? 0xffffffffu : (1u << inPF.depth) - 1;
    bool inMaxima255 = inPF.redMax == 255 && inPF.greenMax == 255 && inPF.blueMax == 255;
    withEntryType(outPF, [&](auto entryType) {
      using T = decltype(entryType);
      T* out = allocate<T>(table, entries);
      // Stays black throughout when the input is colour-mapped and no map is given.
      Rgb c;
      for (size_t i = 0; i < entries; i++) {
        uint32_t v = static_cast<uint32_t>(i) & depthMask;
        // The pixel loop uses 16-bit input as read, without swapping, so the key is swapped here
        // to find its channels.
        if (inPF.bigEndian && inPF.bpp == 16) v = swap16(v);
        if (inPF.trueColour) {
          c.r = static_cast<int>(shiftRight(v, inPF.redShift) & inPF.redMax);
          c.g = static_cast<int>(shiftRight(v, inPF.greenShift) & inPF.greenMax);
          c.b = static_cast<int>(shiftRight(v, inPF.blueShift) & inPF.blueMax);
          if (!inMaxima255) {
            c.r = rescaleTo255(c.r, inPF.redMax);
            c.g = rescaleTo255(c.g, inPF.greenMax);
            c.b = rescaleTo255(c.b, inPF.blueMax);
          }
        } else if (inCM) {
          inCM->lookup(static_cast<int>(v), &c);
        }
        uint32_t p;
        if (outPF.trueColour) {
          Rgb limited = c;
          if (limitPF) limitColour(limited, *limitPF);
          p = trueColourPixel(limited, outPF);
        } else {
          p = outCM ? outCM->findNearest(c) : 0;
        }
        out[i] = static_cast<T>(outputOrder(p, outPF));
      }
    });
  }

  void initRGBTables(std::unique_ptr<uint8_t[]>& table, const PixelFormat& inPF,
                     const PixelFormat& outPF, const PixelFormat* limitPF) {
    // The loop shifts channels out of a pixel read in host order, so input in the other byte order
    // would pick the wrong entries; it ends the program instead.
    if (!inPF.isNativeEndian())
      plat::fatalError(plat::AssertionFail("inPF.isNativeEndian()", "lib2/rfb/transInitTempl.cxx",
                                           __LINE__));
    withEntryType(outPF, [&](auto entryType) {
      using T = decltype(entryType);
      T* out = allocate<T>(table, rgbTableEntries(inPF));
      // out advances across the three calls, so their order sets the layout. Swapping each part
      // separately is fine, since channels that share no bits still share none after their bytes
      // are reordered.
      auto fill = [&](uint32_t inMax, uint32_t outMax, uint32_t outShift, uint32_t limitMax) {
        for (uint32_t i = 0; i <= inMax; i++)
          *out++ = static_cast<T>(
            outputOrder(channelEntry(i, inMax, outMax, outShift, limitPF, limitMax), outPF));
      };
      fill(inPF.redMax, outPF.redMax, outPF.redShift, limitPF ? limitPF->redMax : 0);
      fill(inPF.greenMax, outPF.greenMax, outPF.greenShift, limitPF ? limitPF->greenMax : 0);
      fill(inPF.blueMax, outPF.blueMax, outPF.blueShift, limitPF ? limitPF->blueMax : 0);
    });
  }

  void initCubeTables(std::unique_ptr<uint8_t[]>& table, const PixelFormat& inPF,
                      const PixelFormat& outPF, const ColourMap* orthCM, const ColourCube* cube,
                      const ColourMap* outCM) {
    if (!inPF.isNativeEndian())
      plat::fatalError(plat::AssertionFail("inPF.isNativeEndian()", "lib2/rfb/transInitTempl.cxx",
                                           __LINE__));
    // Adding three separately found indexes gives the right cell only in an orthogonal map, which
    // is why each channel below is looked up with the other two at 0.
    if (!orthCM->isOrthogonal())
      plat::fatalError(plat::AssertionFail("orthCM->isOrthogonal()",
                                           "lib2/rfb/transInitTempl.cxx", __LINE__));
    size_t channels = rgbTableEntries(inPF);
    // At least one cell, so that an empty cube still gives a readable map.
    size_t cells = cube ? std::max<size_t>(static_cast<size_t>(cube->size()), 1) : 0;
    withEntryType(outPF, [&](auto entryType) {
      using T = decltype(entryType);
      T* out = allocate<T>(table, channels + cells);
      for (uint32_t i = 0; i <= inPF.redMax; i++)
        *out++ = static_cast<T>(orthCM->findNearest(Rgb(rescaleTo255(i, inPF.redMax), 0, 0)));
      for (uint32_t i = 0; i <= inPF.greenMax; i++)
        *out++ = static_cast<T>(orthCM->findNearest(Rgb(0, rescaleTo255(i, inPF.greenMax), 0)));
      for (uint32_t i = 0; i <= inPF.blueMax; i++)
        *out++ = static_cast<T>(orthCM->findNearest(Rgb(0, 0, rescaleTo255(i, inPF.blueMax))));
      // Runs only with a cube; without one cells is 0, and cube and outCM may both be null.
      for (size_t j = 0; j < cells; j++) {
        Rgb c;
        cube->lookup(static_cast<int>(j), &c);
        *out++ = static_cast<T>(outCM->findNearest(c));
      }
    });
  }

}
