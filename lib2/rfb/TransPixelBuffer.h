#ifndef LIB2_RFB_TRANSPIXELBUFFER_H
#define LIB2_RFB_TRANSPIXELBUFFER_H

#include "lib2/rfb/PixelBuffer.h"

#include <memory>

namespace rfb {

  class ColourCube;
  class ManagedPixelBuffer;

  // Presents another buffer's pixels in this buffer's format, converting
  // them through lookup tables that are rebuilt only when the input format,
  // the output format or the output colour map changes.
  class TransPixelBuffer : public PixelBuffer {
  public:
    // useRGBTablesFor16: per-channel tables also for 16-bit true-colour
    // input, instead of one table of 65536 entries.
    explicit TransPixelBuffer(bool useRGBTablesFor16 = false);
    ~TransPixelBuffer() override;
    TransPixelBuffer(const TransPixelBuffer&) = delete;
    TransPixelBuffer& operator=(const TransPixelBuffer&) = delete;

    // The buffer read from (not owned); null empties this buffer.
    void setUnderlying(PixelBuffer* pb);
    // The output format.
    void setPF(const PixelFormat& pf);
    // The output colour map (not owned).
    void setColourMap(ColourMap* cm);
    // Chooses the translation for the current formats and builds its
    // tables; again after a change of the colour map passed in.
    void initTranslation();
    // Colours are reduced to this true-colour format's precision from the
    // next initTranslation on.
    void setLimitPF(const PixelFormat& pf);

    void getImage(void* dest, const Rect& r, int destStride = 0) override;
    ColourMap* getColourMap() const override;
    // Translated pixels valid until the next call; the stride is r's width.
    const uint8_t* getPixelsR(const Rect& r, int* stride) override;
    void pixelsChanged(const Region& changed) override;
    bool reservedQuery() override { return false; }

    // Where the pixel loop in use finds its tables.
    struct Lookup {
      const uint8_t* red;
      const uint8_t* green;
      const uint8_t* blue;
      const uint8_t* cubeMap;
      uint32_t redMax, greenMax, blueMax;
      int redShift, greenShift, blueShift;
      uint32_t indexMask;  // colour-mapped input wider than 16 bits
      bool swapInput;
    };
    typedef void (*TranslateFn)(const Lookup& lookup, const uint8_t* in, int inStride,
                                uint8_t* out, int outStride, int width, int height);

  private:
    bool useRGBTablesFor16;
    PixelBuffer* underlying;
    PixelFormat inPF;
    std::unique_ptr<uint8_t[]> table;
    TranslateFn translateFn;  // null: no translation
    std::unique_ptr<ColourCube> cube;
    ColourMap* outColourMap;
    std::unique_ptr<ManagedPixelBuffer> scratch;
    std::unique_ptr<PixelFormat> limitPF;
    Lookup lookup;
  };

}

#endif
