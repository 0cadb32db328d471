#ifndef LIB2_RFB_CURSORWITHALPHA_H
#define LIB2_RFB_CURSORWITHALPHA_H

#include "lib2/rfb/Cursor.h"

namespace rfb {

  // Pixels with alpha; the colour channels are premultiplied.
  class CursorWithAlpha : public Cursor {
  public:
    // The image takes pf in native byte order where that can be expressed.
    CursorWithAlpha(const PixelFormat& pf, const Rect& r);

    void drawOnto(FullFramePixelBuffer* target, const Point& pos) override;
    Cursor* clone() override;
    bool equals(Cursor* other) override;
    uint8_t* getTwoColourBitmap(Rgb* colour0, Rgb* colour1) override;
    void trim() override;
    void copyToMask(CursorWithMask* target) override;
    void copyToAlpha(CursorWithAlpha* target) override;

    // Alpha above this counts as visible in the mask form.
    const int alphaThreshold;

  private:
    int alphaAt(int x, int y);
  };

}

#endif
