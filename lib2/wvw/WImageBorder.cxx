/*
 * Renders a border image into a cache and paints it under one content widget placed inside the
 * borders. A change of image, borders or size marks the cache stale, and the next paint renders it
 * again. An image must be set before the first paint, and a content widget before the preferred
 * size is asked for; both are asserted.
 */
#include "lib2/wvw/WImageBorder.h"

#include "lib1/plat/Exception.h"
#include "lib2/qnutil/NamedImagePixelBuffer.h"

namespace wvw {

  WImageBorder::WImageBorder() : WLayout(true) {}

  WImageBorder::~WImageBorder() {}

  bool WImageBorder::resized(Widget* w) {
    if (w == this) {
      cacheValid = false;
      placeContent();
    }
    return WLayout::resized(w);
  }

  void WImageBorder::setImage(const char* name) {
    named = qnutil::NamedImagePixelBuffer::get(name, rfb::Point(width_, height_));
    border.setImage(named.get());
    cacheValid = false;
    invalidate();
  }

  void WImageBorder::setBorders(int top, int right, int bottom, int left) {
    border.setBorders(top, right, bottom, left);
    cacheValid = false;
    placeContent();
    invalidate();
  }

  void WImageBorder::setContent(Widget* widget) {
    if (content) removeChild(content);
    content = widget;
    if (content) addChild(content);
    placeContent();
  }

  // Must follow every change of size, borders or content, as the inner rectangle depends on the
  // first two.
  void WImageBorder::placeContent() {
    if (content) setChildRect(content, border.innerRect(getRect()));
  }

  rfb::Point WImageBorder::getPreferredSize() {
    PLAT_ASSERT(content);
    return border.minimumSize(content->getPreferredSize());
  }

  void WImageBorder::renderBorder() {
    PLAT_ASSERT(border.hasImage());
    cache.setPF(border.getPF());
    cache.setSize(rfb::Point(width_, height_));
    // Copied, not blended, into the cache; blending with what lies below comes in paint.
    border.draw(&cache, getRect(), rfb::pixelOpCopy);
    cacheValid = true;
  }

  void WImageBorder::paint(rfb::FullFramePixelBuffer* pb) {
    if (!cacheValid) renderBorder();
    if (cache.width() > 0 && cache.height() > 0)
      cache.applyPixelOp(rfb::Point(0, 0), pb, cache.getRect(), rfb::pixelOpOver);
    WLayout::paint(pb);
  }

}
