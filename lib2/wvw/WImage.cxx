/*
 * Paints whatever pixel buffer shown points at: a named image, the widget's own buffer or one
 * passed to setBuffer. named and own keep the first two alive, while shown itself owns nothing and
 * is redirected by each setter.
 */
#include "lib2/wvw/WImage.h"

#include "lib2/qnutil/NamedImagePixelBuffer.h"

namespace wvw {

  WImage::WImage(const char* name, const rfb::Point& size) { setImage(name, size); }

  WImage::~WImage() {}

  bool WImage::setImage(const char* name, const rfb::Point& size) {
    named = name ? qnutil::NamedImagePixelBuffer::get(name, size)
                 : plat::LinkedPtr<qnutil::NamedImagePixelBuffer>();
    if (!named || named->width() <= 0 || named->height() <= 0) {
      shown = nullptr;
      return false;
    }
    shown = named.get();
    if (width_ == 0 && height_ == 0) setSize(shown->width(), shown->height());
    invalidate();
    return true;
  }

  rfb::ManagedPixelBuffer* WImage::createBuffer(const rfb::PixelFormat& pf,
                                                const rfb::Point& size) {
    // The same object is reused on later calls, so the returned pointer holds until setBuffer or
    // the destructor frees it.
    if (!own) own.reset(new rfb::ManagedPixelBuffer);
    own->setPF(pf);
    own->setSize(size);
    shown = own.get();
    return own.get();
  }

  void WImage::setBuffer(rfb::PixelBuffer* pb) {
    // Both are released before pb is stored, so pb must not be the buffer that createBuffer
    // returned.
    named = plat::LinkedPtr<qnutil::NamedImagePixelBuffer>();
    own.reset();
    shown = pb;
    invalidate();
  }

  // The copy has its own pixels, so later drawing into this image does not reach it. With nothing
  // shown it is an empty image.
  WImage* WImage::makeGreyCopy() {
    WImage* copy = new WImage;
    if (shown) {
      rfb::ManagedPixelBuffer* pb =
        copy->createBuffer(shown->getPf(), rfb::Point(shown->width(), shown->height()));
      shown->applyPixelOp(shown->getRect().tl, pb, pb->getRect(), rfb::pixelOpToGrey);
    }
    return copy;
  }

  rfb::Point WImage::getPreferredSize() {
    return shown ? rfb::Point(shown->width(), shown->height()) : rfb::Point();
  }

  void WImage::paint(rfb::FullFramePixelBuffer* pb) {
    if (!shown) return;
    int w = shown->width(), h = shown->height();
    // An empty image would never step the tiling on.
    if (w <= 0 || h <= 0) return;
    rfb::Point from = shown->getRect().tl;
    if (tiled) {
      // Tiles start at the top left and the last ones are cut: a width of 50 and an image 20 wide
      // give tiles at 0, 20 and 40, the last 10 wide.
      for (int y = 0; y < height_; y += h)
        for (int x = 0; x < width_; x += w)
          shown->applyPixelOp(from, pb, rfb::Rect(x, y, x + w, y + h).intersect(getRect()),
                              rfb::pixelOpOver);
      return;
    }
    // With 60 pixels free, alignX of 0, 1 and 2 gives 0, 30 and 60.
    rfb::Point at(alignX * (width_ - w) / 2, alignY * (height_ - h) / 2);
    shown->applyPixelOp(from, pb, rfb::Rect(at, at + rfb::Point(w, h)), rfb::pixelOpOver);
  }

}
