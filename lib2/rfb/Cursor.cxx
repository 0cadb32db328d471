/*
 * Gives both cursor kinds a common cropping step and builds two ready-made masked cursors, each
 * set up once on first use and then handed out as the same object.
 */
#include "lib2/rfb/Cursor.h"

#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/CursorWithMask.h"

#include <cstring>

namespace {

  plat::LogWriter vlog("Cursor");

}

namespace rfb {

  void Cursor::cropImage(const Rect& r) {
    ManagedPixelBuffer cropped(image.getPf(), r);
    int stride;
    const uint8_t* pixels = image.getPixelsR(r, &stride);
    cropped.imageRect(r, pixels, stride);
    // Read before releaseData gives the block away, because image takes the block together with
    // its capacity.
    size_t capacity = cropped.capacity();
    image.setDataRect(cropped.releaseData(), capacity, r);
  }

  CursorWithMask& emptyCursor() {
    static CursorWithMask cursor;
    static const bool built = [] {
      cursor.image.setPF(PixelFormat::rgb111());
      cursor.setSize(Rect(0, 0, 1, 1));
      return true;
    }();
    (void)built;
    // Callers may have drawn into it.
    cursor.image.setPixelAt(Point(0, 0), 0);
    cursor.getMask()[0] = 0;
    return cursor;
  }

  CursorWithMask& dotCursor() {
    static CursorWithMask cursor;
    static const bool built = [] {
      cursor.image.setPF(PixelFormat::rgb111());
      cursor.setSize(Rect(-2, -2, 3, 3));
      cursor.image.fillRect(cursor.image.getRect(), 7);
      cursor.image.fillRect(Rect(-1, -1, 2, 2), 0);
      // Five rows of one byte each: 0xF8 is 11111000, so 5 pixels show and the 3 padding bits stay
      // clear.
      memset(cursor.getMask(), 0xF8, 5);
      return true;
    }();
    (void)built;
    return cursor;
  }

}
