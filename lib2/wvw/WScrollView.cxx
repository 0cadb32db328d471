/*
 * Scrolls a child by moving a clipping layout to the negative of the bar positions. Scroll
 * requests only set the bars; a slider's valueChanged then leads to updateLayout, which decides on
 * the bars, sets their ranges and moves the clip. Resizing the view or the child and replacing the
 * child end there too. Repaints from the clip are cut to the visible part on their way up.
 */
#include "lib2/wvw/WScrollView.h"

#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/Region.h"
#include "lib2/wvw/Style.h"

namespace wvw {

  namespace {
    const int barThickness = 16;
  }

  WScrollView::WScrollView(int step)
    : WLayout(true), clip(true), horizontalBar(true, step), verticalBar(false, step) {
    horizontalBar.setSize(0, barThickness);
    verticalBar.setSize(barThickness, 0);
    horizontalBar.setVisible(false);
    verticalBar.setVisible(false);
    insertChild(&clip, rfb::Point(0, 0));
    insertChild(&horizontalBar, rfb::Point(0, 0));
    insertChild(&verticalBar, rfb::Point(0, 0));
  }

  // The child belongs to someone else and must not stay linked to the clip, which is destroyed
  // with the view.
  WScrollView::~WScrollView() {
    if (child) clip.removeChild(child);
    removeChild(&verticalBar);
    removeChild(&horizontalBar);
    removeChild(&clip);
  }

  // The child stays in the clipping layout, so its own repaints come up
  // through it, moved by the scroll position, and show at once.
  void WScrollView::setChild(Widget* widget) {
    if (child) clip.removeChild(child);
    child = widget;
    if (child) clip.insertChild(child, rfb::Point(0, 0));
    valueChanged(this);
  }

  // Regions from the clip arrive in its own coordinates. Scrolled down by 100, a repaint of rows
  // 120 to 140 becomes rows 20 to 40 of the view, and one wholly outside the visible part is
  // dropped.
  void WScrollView::invalidate(Widget* c, const rfb::Region& region) {
    if (c != &clip) {
      WLayout::invalidate(c, region);
      return;
    }
    rfb::Point v = getVisibleSize();
    rfb::Region moved(region);
    moved.translate(getChildPosition(&clip));
    moved.setIntersect(moved, rfb::Region(rfb::Rect(0, 0, v.x, v.y)));
    if (moved.numRects() > 0) invalidateRegion(moved);
  }

  void WScrollView::paint(rfb::FullFramePixelBuffer* pb) {
    WLayout::paint(pb);
    // The corner is left open only when both bars show; it is cut to the buffer before filling.
    if (!horizontalBar.isVisible() || !verticalBar.isVisible()) return;
    rfb::Rect corner(width() - verticalBar.width(), height() - horizontalBar.height(), width(),
                     height());
    corner = corner.intersect(pb->getRect());
    if (!corner.is_empty()) pb->fillRect(corner, pixel(pb, getStyle()->background));
  }

  void WScrollView::scrollTo(const rfb::Point& p) {
    horizontalBar.setPosition(p.x);
    verticalBar.setPosition(p.y);
  }

  void WScrollView::scrollBy(const rfb::Point& d) {
    horizontalBar.setPosition(horizontalBar.getPosition() + d.x);
    verticalBar.setPosition(verticalBar.getPosition() + d.y);
  }

  rfb::Point WScrollView::getVisibleSize() {
    return rfb::Point(width() - (verticalBar.isVisible() ? verticalBar.width() : 0),
                      height() - (horizontalBar.isVisible() ? horizontalBar.height() : 0));
  }

  rfb::Rect WScrollView::getVisibleRect() {
    rfb::Point tl(horizontalBar.isVisible() ? horizontalBar.getPosition() : 0,
                  verticalBar.isVisible() ? verticalBar.getPosition() : 0);
    return rfb::Rect(tl, tl + getVisibleSize());
  }

  void WScrollView::updateLayout() {
    int cw = child ? child->width() : 0, ch = child ? child->height() : 0;
    int w = width(), h = height();
    // A bar takes room from the other direction and can make the second bar necessary. A child of
    // 100 by 150 in a view of 100 by 100 needs the vertical bar, which leaves a width of 84, so
    // the horizontal one is needed too.
    bool needH = w < cw, needV = h < ch;
    if (needH && !needV) needV = h - barThickness < ch;
    if (needV && !needH) needH = w - barThickness < cw;
    horizontalBar.setVisible(needH);
    verticalBar.setVisible(needV);
    if (needH)
      setChildRect(&horizontalBar, rfb::Rect(0, h - barThickness, needV ? w - barThickness : w, h));
    else
      horizontalBar.setPosition(0);
    if (needV)
      setChildRect(&verticalBar, rfb::Rect(w - barThickness, 0, w, needH ? h - barThickness : h));
    else
      verticalBar.setPosition(0);
    // Must follow the visibility changes above, since the visible size leaves out the bars that
    // show.
    rfb::Point v = getVisibleSize();
    if (needV) {
      // The range ends where the child's last row meets the lower edge: a child 500 high with 100
      // visible scrolls up to 400.
      verticalBar.getSlider()->setMaximum(0, child ? ch - v.y : 0);
      verticalBar.getSlider()->setPageSize(0, v.y);
    }
    if (needH) {
      horizontalBar.getSlider()->setMaximum(cw - v.x, 0);
      horizontalBar.getSlider()->setPageSize(v.x, 0);
    }
    // Read after the ranges are set, so the clip follows the positions the sliders hold by then.
    int x = horizontalBar.getPosition(), y = verticalBar.getPosition();
    // The far corner stays at the visible edge while the near one moves out: scrolled by 30 with
    // 100 visible, the clip runs from -30 to 100 and cuts the child at the edge.
    setChildRect(&clip, rfb::Rect(-x, -y, v.x, v.y));
    invalidate();
  }

  bool WScrollView::resized(Widget* w) {
    // The test of w keeps a null widget from matching an absent child.
    if (w == this || (w && w == child)) updateLayout();
    return WLayout::resized(w);
  }

  bool WScrollView::valueChanged(Widget* w) {
    if (w == this || w == horizontalBar.getSlider() || w == verticalBar.getSlider())
      updateLayout();
    return WLayout::valueChanged(w);
  }

  bool WScrollView::buttonDown(int button, Widget* w) {
    if (button == 3) scrollBy(rfb::Point(0, -(height() / 4)));
    else if (button == 4) scrollBy(rfb::Point(0, height() / 4));
    return WLayout::buttonDown(button, w);
  }

  // Handles masks 8 and 16 coming from the child, moving back and forward by a quarter of the
  // view. The step is horizontal if that is the sole bar or Control is held. The event counts as
  // handled even when there is no bar to move.
  bool WScrollView::activated(Widget* w) {
    if (!w || w != child || (buttonMask != 8 && buttonMask != 16))
      return WLayout::activated(w);
    bool hBar = horizontalBar.isVisible(), vBar = verticalBar.isVisible();
    rfb::Point d;
    if (hBar && (!vBar || isControlDown())) d = rfb::Point(width() / 4, 0);
    else if (vBar) d = rfb::Point(0, height() / 4);
    if (buttonMask == 8) d = rfb::Point(-d.x, -d.y);
    scrollBy(d);
    return true;
  }

}
