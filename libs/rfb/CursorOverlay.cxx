/*
 * Keeps a cursor drawn in the framebuffer by saving the pixels beneath it, drawing over them and
 * later putting them back. show fills saveUnder and sets drawnRect, and hide restores from the
 * pair, so a non-empty drawnRect means the saved pixels are in use. moveTo and setCursor hide
 * first, because those pixels belong to the old place and shape.
 */
#include "libs/rfb/CursorOverlay.h"

#include "lib1/plat/Exception.h"
#include "lib2/rfb/Cursor.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"

#include <algorithm>
#include <climits>

namespace rfb {

  CursorOverlay::CursorOverlay(RenderingHandler* t) : target(t) {}

  Rect CursorOverlay::cursorRect() const {
    Rect c = cursor->image.getRect();
    Rect b = target->renderBuffer->getRect();
    int left = c.tl.x + position.x, top = c.tl.y + position.y;
    int right = left + c.width(), bottom = top + c.height();
    right = std::min(right, b.br.x);
    bottom = std::min(bottom, b.br.y);
    left = std::max(left, b.tl.x);
    top = std::max(top, b.tl.y);
    // Off the right edge of a buffer 100 wide, left 120 and right 100 become 100 and 100: an empty
    // rectangle, not a negative width.
    left = std::min(left, right);
    top = std::min(top, bottom);
    return Rect(left, top, right, bottom);
  }

  void CursorOverlay::hide() {
    if (drawnRect.is_empty()) return;
    FullFramePixelBuffer* pb = target->renderBuffer;
    if (pb) pb->imageRect(drawnRect, saveUnder.data(), 0);
    Rect r = drawnRect;
    drawnRect = Rect();
    target->rectDamaged(r);
  }

  void CursorOverlay::show() {
    FullFramePixelBuffer* pb = target->renderBuffer;
    if (!cursor || !drawnRect.is_empty() || !pb) return;
    Rect r = cursorRect();
    if (!r.is_empty()) {
      size_t bytes = static_cast<size_t>(r.width()) * r.height() * (pb->getPf().bpp / 8);
      if (bytes > INT_MAX) throw plat::Exception("cursor save-under too large");
      if (static_cast<size_t>(saveUnder.length()) < bytes)
        saveUnder = plat::MBuf<uint8_t>(static_cast<int>(bytes));
      pb->getImage(saveUnder.data(), r, 0);
      cursor->drawOnto(pb, position);
      drawnRect = r;
    }
    target->rectDamaged(r);
  }

  void CursorOverlay::moveTo(const Point& pos) {
    // With nothing drawn, an unchanged position still goes on to show.
    if (pos == position && !drawnRect.is_empty()) return;
    hide();
    position = pos;
    show();
  }

  void CursorOverlay::setCursor(const std::shared_ptr<Cursor>& c) {
    hide();
    if (c != cursor) cursor = c;
  }

}
