/*
 * Lays out a content widget beside up to two scrollbars and reports their positions. A change of
 * the viewport's size, the content or the virtual size runs updateLayout, which decides on the
 * bars and sets their ranges. Slider changes arrive in valueChanged, which hands the combined
 * offset to the viewport child.
 */
#include "lib2/wvw/WViewport.h"

#include <algorithm>

namespace wvw {

  namespace {
    const int barThickness = 16;
  }

  WViewport::WViewport() : WLayout(true), horizontalBar(true, 1), verticalBar(false, 1) {
    addChild(&horizontalBar);
    addChild(&verticalBar);
  }

  // The bars are members and are gone before the base class is destroyed, so they are taken out
  // here. The content is only detached.
  WViewport::~WViewport() {
    if (content) removeChild(content);
    removeChild(&verticalBar);
    removeChild(&horizontalBar);
  }

  void WViewport::setContent(Widget* widget) {
    if (content) removeChild(content);
    content = widget;
    if (content) addChild(content);
    updateLayout();
  }

  void WViewport::setContentSize(const rfb::Point& size) {
    if (size == contentSize) return;
    contentSize = size;
    updateLayout();
  }

  rfb::Point WViewport::getScrollOffset() const {
    return rfb::Point(horizontalBar.getPosition(), verticalBar.getPosition());
  }

  // Only bars that are shown are moved. With both shown, valueChanged is called for each in turn,
  // first with the new vertical and still the old horizontal position.
  void WViewport::scrollTo(const rfb::Point& p) {
    if (verticalShown) {
      verticalBar.setPosition(p.y);
      valueChanged(verticalBar.getSlider());
    }
    if (horizontalShown) {
      horizontalBar.setPosition(p.x);
      valueChanged(horizontalBar.getSlider());
    }
  }

  rfb::Point WViewport::getVisibleSize() {
    return rfb::Point(width() - (verticalShown ? barThickness : 0),
                      height() - (horizontalShown ? barThickness : 0));
  }

  // Each bar takes 16 pixels from the other direction and may make the other one necessary. For a
  // 110 by 90 content in a 100 by 100 viewport the width calls for a horizontal bar; the 84 left
  // in height are then less than 90, so the vertical bar appears too. The ranges become 110 - 84 =
  // 26 and 90 - 84 = 6.
  void WViewport::updateLayout() {
    int cw = contentSize.x, ch = contentSize.y, w = width(), h = height();
    verticalShown = h < ch;
    horizontalShown = w - (verticalShown ? barThickness : 0) < cw;
    if (h - (horizontalShown ? barThickness : 0) < ch) verticalShown = true;
    int vw = w - (verticalShown ? barThickness : 0);
    int vh = h - (horizontalShown ? barThickness : 0);
    // The page sizes are the content's own extent, so that a click beside
    // the thumb goes to the end.
    verticalBar.setVisible(verticalShown);
    verticalBar.getSlider()->setMaximum(0, std::max(0, ch - vh));
    if (verticalShown) {
      setChildRect(&verticalBar, rfb::Rect(w - barThickness, 0, w, h));
      verticalBar.getSlider()->setPageSize(0, ch);
    }
    horizontalBar.setVisible(horizontalShown);
    horizontalBar.getSlider()->setMaximum(std::max(0, cw - vw), 0);
    if (horizontalShown) {
      // Ends at vw, leaving the corner to the vertical bar, which has the full height.
      setChildRect(&horizontalBar, rfb::Rect(0, h - barThickness, vw, h));
      horizontalBar.getSlider()->setPageSize(cw, 0);
    }
    if (content) setChildRect(content, rfb::Rect(0, 0, vw, vh));
  }

  bool WViewport::valueChanged(Widget* w) {
    if (viewportChild && (w == horizontalBar.getSlider() || w == verticalBar.getSlider()))
      viewportChild->scrollTo(getScrollOffset());
    return WLayout::valueChanged(w);
  }

  bool WViewport::resized(Widget* w) {
    // Layout changes the size of the children as well; their events must not start it again.
    if (w == this) updateLayout();
    return WLayout::resized(w);
  }

}
