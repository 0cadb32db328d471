#ifndef LIBS_RFB_CURSOROVERLAY_H
#define LIBS_RFB_CURSOROVERLAY_H

#include "lib1/plat/MBuf.h"
#include "lib2/rfb/Rect.h"

#include <cstdint>
#include <memory>

namespace rfb {

  class Cursor;
  class RenderingHandler;

  // Draws a cursor shape into the target's framebuffer at the pointer
  // position, for when the window system cannot show the shape itself. The
  // pixels it covers are kept aside so that hide puts the picture back
  // exactly; every change is reported to the target as damage. Whoever
  // writes into the framebuffer under the cursor hides it first.
  class CursorOverlay {
  public:
    explicit CursorOverlay(RenderingHandler* target);
    CursorOverlay(const CursorOverlay&) = delete;
    CursorOverlay& operator=(const CursorOverlay&) = delete;

    void hide();
    void show();
    // Framebuffer coordinates of the hotspot.
    void moveTo(const Point& pos);
    // Hides the current shape; the caller shows the new one.
    void setCursor(const std::shared_ptr<Cursor>& cursor);

    bool isDrawn() const { return !drawnRect.is_empty(); }
    const Rect& getDrawnRect() const { return drawnRect; }
    const Point& getPosition() const { return position; }

  private:
    Rect cursorRect() const;

    RenderingHandler* target;  // not owned
    std::shared_ptr<Cursor> cursor;
    Point position;
    Rect drawnRect;
    plat::MBuf<uint8_t> saveUnder;
  };

}

#endif
