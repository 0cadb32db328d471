/*
 * Turns a cursor shape into an X cursor held in xCursor and sets it on windows. createCursor first
 * asks the shape for a two-colour bitmap and builds a pixmap cursor from it; without one it fills
 * an image record allocated by the cursor library, whose functions are looked up by name at run
 * time. Both paths meet at the end, where a new cursor replaces the old one only if it was made.
 * Everything goes through the shared toolkitDisplay.
 */
#include "lib2/tx/TXCursor.h"

#include "lib1/plat/DynamicFn.h"
#include "lib1/plat/Exception.h"
#include "lib2/rfb/CursorWithAlpha.h"
#include "lib2/rfb/CursorWithMask.h"
#include "lib2/tx/TXUtil.h"

#include <cstring>
#include <memory>

namespace {

  // The cursor library's image record, as its interface defines it.
  struct XcursorImage {
    // The library allocates this record and createCursor accesses its fields directly, so their
    // order and types must stay as they are.
    unsigned int version;
    unsigned int size;
    unsigned int width;
    unsigned int height;
    unsigned int xhot;
    unsigned int yhot;
    unsigned int delay;
    unsigned int* pixels;
  };

  const char* const cursorLibrary = "Xcursor[1],Xcursor";

  // The functions are looked up by name, so the compiler cannot check these types against the
  // library: a wrong one shows only when called.
  typedef int (*SupportsArgbFn)(Display*);
  typedef XcursorImage* (*ImageCreateFn)(int, int);
  typedef Cursor (*ImageLoadCursorFn)(Display*, const XcursorImage*);
  typedef void (*ImageDestroyFn)(XcursorImage*);

  // Each binding is made on first use and kept until exit.
  plat::DynamicFn& supportsArgbFn() {
    static plat::DynamicFn fn(cursorLibrary, "XcursorSupportsARGB");
    return fn;
  }
  plat::DynamicFn& imageCreateFn() {
    static plat::DynamicFn fn(cursorLibrary, "XcursorImageCreate");
    return fn;
  }
  plat::DynamicFn& imageLoadCursorFn() {
    static plat::DynamicFn fn(cursorLibrary, "XcursorImageLoadCursor");
    return fn;
  }
  plat::DynamicFn& imageDestroyFn() {
    static plat::DynamicFn fn(cursorLibrary, "XcursorImageDestroy");
    return fn;
  }

  // Throws when the function was not found, so callers that want to fall back must ask
  // xcursorSupportsArgb first.
  template<class F> F bound(plat::DynamicFn& binding, const char* name) {
    if (!binding.fn) throw plat::DynamicFnLoadFailed(name, cursorLibrary);
    return binding.as<F>();
  }

  // Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, 0x40 and finally 0x80.
  uint8_t reverseBits(uint8_t b) {
    b = (b & 0xF0) >> 4 | (b & 0x0F) << 4;
    b = (b & 0xCC) >> 2 | (b & 0x33) << 2;
    return (b & 0xAA) >> 1 | (b & 0x55) << 1;
  }

  void reverseAll(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; i++) bytes[i] = reverseBits(bytes[i]);
  }

  // Widens 8 bits to X's 16 so that the ends meet: 255 * 257 = 65535, and 0 stays 0.
  XColor xColour(const rfb::Rgb& c) {
    XColor x;
    x.red = c.r * 257;
    x.green = c.g * 257;
    x.blue = c.b * 257;
    x.flags = DoRed | DoGreen | DoBlue;
    return x;
  }

}

namespace tx {

  bool xcursorSupportsArgb(Display* display) {
    // Testing all four here keeps the bound calls in createCursor from throwing halfway through.
    if (!supportsArgbFn().fn || !imageCreateFn().fn || !imageLoadCursorFn().fn ||
        !imageDestroyFn().fn)
      return false;
    return bound<SupportsArgbFn>(supportsArgbFn(), "XcursorSupportsARGB")(display) != 0;
  }

  TXCursor::TXCursor(const rfb::Cursor* shape) {
    if (!shape) return;
    createCursor(shape);
    PLAT_ASSERT(xCursor);
  }

  TXCursor::~TXCursor() {
    if (xCursor) XFreeCursor(toolkitDisplay, xCursor);
  }

  void TXCursor::defineOn(Window window) {
    PLAT_ASSERT(xCursor);
    XDefineCursor(toolkitDisplay, window, xCursor);
  }

  bool TXCursor::createCursor(const rfb::Cursor* constShape) {
    // The conversions only read the shape, but their interface is not const.
    rfb::Cursor* shape = const_cast<rfb::Cursor*>(constShape);
    rfb::Rect r = shape->image.getRect();
    int width = r.width(), height = r.height();
    if (width <= 0 || height <= 0) return false;
    // The hotspot is the shape's origin, held inside the image: at width 16, a left edge of -3
    // gives 3, -20 gives 15 and 4 gives 0.
    int hotX = std::max(0, std::min(-r.tl.x, width - 1));
    int hotY = std::max(0, std::min(-r.tl.y, height - 1));

    rfb::Rgb colour0, colour1;
    std::unique_ptr<uint8_t[]> bitmap(shape->getTwoColourBitmap(&colour0, &colour1));
    Cursor made;
    if (bitmap) {
      rfb::CursorWithMask masked;
      shape->copyToMask(&masked);
      // Rows are padded to whole bytes: 10 by 3 pixels take 2 * 3 = 6 bytes.
      size_t bytes = static_cast<size_t>((width + 7) / 8) * height;
      // XCreateBitmapFromData takes the leftmost pixel from the lowest bit, so each byte is
      // mirrored, in the mask too.
      reverseAll(bitmap.get(), bytes);
      std::unique_ptr<uint8_t[]> mask(new uint8_t[bytes]);
      memcpy(mask.get(), masked.getMask(), bytes);
      reverseAll(mask.get(), bytes);

      Window root = DefaultRootWindow(toolkitDisplay);
      Pixmap source = XCreateBitmapFromData(toolkitDisplay, root,
                                            reinterpret_cast<char*>(bitmap.get()), width, height);
      Pixmap maskPixmap = XCreateBitmapFromData(toolkitDisplay, root,
                                                reinterpret_cast<char*>(mask.get()), width, height);
      XColor fg = xColour(colour1), bg = xColour(colour0);
      made = XCreatePixmapCursor(toolkitDisplay, source, maskPixmap, &fg, &bg, hotX, hotY);
      // The server lets pixmaps go as soon as the cursor is made from them.
      XFreePixmap(toolkitDisplay, source);
      XFreePixmap(toolkitDisplay, maskPixmap);
    } else {
      if (!xcursorSupportsArgb(toolkitDisplay)) return false;
      rfb::CursorWithAlpha argb(rfb::PixelFormat::argb8888(), r);
      shape->copyToAlpha(&argb);
      auto create = bound<ImageCreateFn>(imageCreateFn(), "XcursorImageCreate");
      auto destroy = bound<ImageDestroyFn>(imageDestroyFn(), "XcursorImageDestroy");
      XcursorImage* image = create(width, height);
      // The row copies below rely on exactly these dimensions.
      if (!image || image->width != static_cast<unsigned>(width) ||
          image->height != static_cast<unsigned>(height)) {
        if (image) destroy(image);
        return false;
      }
      image->xhot = hotX;
      image->yhot = hotY;
      image->delay = 0;
      int stride = 0;
      const uint8_t* pixels = argb.image.getPixelsR(argb.image.getRect(), &stride);
      // The stride counts pixels, hence the 4 for bytes; the library's rows are packed, so each is
      // copied separately.
      for (int y = 0; y < height; y++)
        memcpy(image->pixels + static_cast<size_t>(y) * width,
               pixels + static_cast<size_t>(y) * stride * 4, static_cast<size_t>(width) * 4);
      made = bound<ImageLoadCursorFn>(imageLoadCursorFn(), "XcursorImageLoadCursor")(
        toolkitDisplay, image);
      destroy(image);
    }
    if (!made) return false;
    // Windows already showing the old cursor keep it until defineOn is called again.
    if (xCursor) XFreeCursor(toolkitDisplay, xCursor);
    xCursor = made;
    return true;
  }

}
