#ifndef LIB2_RFB_CURSORWITHMASK_H
#define LIB2_RFB_CURSORWITHMASK_H

#include "lib2/rfb/Cursor.h"

#include <memory>

namespace rfb {

  // Pixels plus a one-bit visibility mask: one row per image row, (width +
  // 7) / 8 bytes per row, the most significant bit leftmost.
  class CursorWithMask : public Cursor {
  public:
    CursorWithMask() : maskCapacity(0) {}

    // Sets origin and size together; the mask contents are then
    // unspecified until the caller writes them.
    void setSize(const Rect& r);
    int maskBytesPerRow() const { return (image.width() + 7) / 8; }
    uint8_t* getMask() { return mask.get(); }
    size_t maskBytes() const;

    // Surrounds the visible shape with a one-pixel border of pixel.
    void outline(uint32_t pixel);

    void drawOnto(FullFramePixelBuffer* target, const Point& pos) override;
    Cursor* clone() override;
    bool equals(Cursor* other) override;
    uint8_t* getTwoColourBitmap(Rgb* colour0, Rgb* colour1) override;
    void trim() override;
    void copyToMask(CursorWithMask* target) override;
    void copyToAlpha(CursorWithAlpha* target) override;

  private:
    bool visible(int x, int y) const {
      return mask[static_cast<size_t>(y) * maskBytesPerRow() + x / 8] & (0x80 >> (x % 8));
    }

    std::unique_ptr<uint8_t[]> mask;
    size_t maskCapacity;
  };

}

#endif
