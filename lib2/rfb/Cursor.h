#ifndef LIB2_RFB_CURSOR_H
#define LIB2_RFB_CURSOR_H

#include "lib2/rfb/ManagedPixelBuffer.h"

namespace rfb {

  class CursorWithMask;
  class CursorWithAlpha;

  // A small image whose rectangle is placed so that the hotspot is (0, 0):
  // a 32 x 32 cursor with hotspot (5, 7) spans (-5, -7) to (27, 25).
  class Cursor {
  public:
    virtual ~Cursor() {}
    // Draws with the hotspot at pos, clipped to the target.
    virtual void drawOnto(FullFramePixelBuffer* target, const Point& pos) = 0;
    // A new cursor of the same kind, owned by the caller.
    virtual Cursor* clone() = 0;
    virtual bool equals(Cursor* other) = 0;
    // For two-colour window-system cursors: a bitmap in the mask's layout
    // (new[]; set bits take colour 1), or null when there are more than two
    // colours or the kind has no such form.
    virtual uint8_t* getTwoColourBitmap(Rgb* colour0, Rgb* colour1) = 0;
    // Shrinks to the smallest rectangle holding every visible pixel and the
    // hotspot (clamped into the image first).
    virtual void trim() = 0;
    virtual void copyToMask(CursorWithMask* target) = 0;
    virtual void copyToAlpha(CursorWithAlpha* target) = 0;

    ManagedPixelBuffer image;

  protected:
    // Clamps the hotspot into the image and returns the bounding rectangle
    // of the hotspot and every pixel for which visible(x, y) holds (image
    // coordinates from 0).
    template <typename Visible> Rect clampAndBound(Visible visible);
    // Replaces the image by its part r (inside the image).
    void cropImage(const Rect& r);
  };

  // The shared invisible 1 x 1 cursor, reset on every call.
  CursorWithMask& emptyCursor();
  // The shared 5 x 5 dot: a white ring around black, hotspot in the middle.
  CursorWithMask& dotCursor();

  template <typename Visible> Rect Cursor::clampAndBound(Visible visible) {
    Rect r = image.getRect();
    int hx = std::max(std::min(-r.tl.x, r.width() - 1), 0);
    int hy = std::max(std::min(-r.tl.y, r.height() - 1), 0);
    Point origin(-hx, -hy);
    image.setOrigin(origin);
    Rect bound;
    for (int y = 0; y < r.height(); y++) {
      for (int x = 0; x < r.width(); x++) {
        if (!visible(x, y)) continue;
        bound.tl.x = std::min(bound.tl.x, origin.x + x);
        bound.tl.y = std::min(bound.tl.y, origin.y + y);
        bound.br.x = std::max(bound.br.x, origin.x + x + 1);
        bound.br.y = std::max(bound.br.y, origin.y + y + 1);
      }
    }
    return bound;
  }

}

#endif
