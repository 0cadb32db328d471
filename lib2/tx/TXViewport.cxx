/*
 * Scrolls a larger child window behind a clip window by moving the child's X window to negative
 * offsets, or centres it where it is smaller. Scrollbar callbacks and the bump timer both end in
 * setOffset, which clamps the request and records the position. resizeNotify picks scrollbars or
 * the full area, and runs again after a change of child, size or bump mode.
 */
#include "lib2/tx/TXViewport.h"

#include "lib2/tx/TXUtil.h"
#include "lib2/wvw/Style.h"

#include <algorithm>

namespace {

  int clampOffset(int requested, int view, int child) {
    // A child of 300 in a view of 500 sits at 100. A child of 1000 in a view of 400 ranges from
    // -600 to 0, so a request of 50 gives 0 and -700 gives -600.
    if (view >= child) return (view - child) / 2;
    return std::max(view - child, std::min(0, requested));
  }

  int edgeStep(int position, int size) {
    // The child moves away from the pointer's edge: the last pixel shifts it by -20, which
    // uncovers more of its far side.
    if (position == size - 1) return -TXViewport::bumpStep;
    if (position == 0) return TXViewport::bumpStep;
    return 0;
  }

}

TXViewport::TXViewport(int w, int h, TXWindow* parent_, bool overrideRedirect_)
  : TXWindow(w, h, parent_, 0, overrideRedirect_), bumpTimer(this) {
  const int s = scrollbarWidth;
  // X refuses windows of zero width or height, hence the minimum of 1.
  clipWindow.reset(new TXWindow(w > s ? w - s : 1, h > s ? h - s : 1, this));
  // Only the square between the two scrollbars shows the viewport's own
  // background: it takes the widgets' background, as their scroll view's does.
  XSetWindowBackground(toolkitDisplay, xWindow, colourPixel(wvw::getDefaultStyle()->background));
  XSetWindowBackground(toolkitDisplay, clipWindow->xWindow, fgPixel);
  hScrollbar.reset(new TXScrollbar(w > s ? w - s : 1, s, false, this, this));
  vScrollbar.reset(new TXScrollbar(s, h > s ? h - s : 1, true, this, this));
}

TXViewport::~TXViewport() {
  bumpTimer.stop();
  hScrollbar.reset();
  vScrollbar.reset();
  // Destroying the clip window would destroy the child's X window, which
  // is not ours: whatever still lives in it moves out, hidden, first.
  Window root, parentWindow, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(toolkitDisplay, clipWindow->xWindow, &root, &parentWindow, &children, &count)) {
    for (unsigned int i = 0; i < count; i++) {
      // Unmapped first, since reparenting a mapped window maps it again under its new parent.
      XUnmapWindow(toolkitDisplay, children[i]);
      XReparentWindow(toolkitDisplay, children[i], root, 0, 0);
    }
    if (children) XFree(children);
  }
  clipWindow.reset();
}

void TXViewport::setChild(TXWindow* c) {
  child = c;
  XReparentWindow(toolkitDisplay, child->xWindow, clipWindow->xWindow, 0, 0);
  // Must match the position just given to XReparentWindow, because setOffset skips the move when
  // the offsets are unchanged.
  xOffset = yOffset = 0;
  child->map();
  resizeNotify();
}

void TXViewport::setBumpScroll(bool on) {
  if (on == bumpMode) return;
  bumpMode = on;
  resizeNotify();
}

bool TXViewport::setOffset(int x, int y) {
  if (!child) return false;
  x = clampOffset(x, clipWindow->width, child->width);
  y = clampOffset(y, clipWindow->height, child->height);
  if (x == xOffset && y == yOffset) return false;
  xOffset = x;
  yOffset = y;
  XMoveWindow(toolkitDisplay, child->xWindow, x, y);
  return true;
}

void TXViewport::resizeNotify() {
  if (!child) return;
  if (callback) callback->viewportResized(this);
  const int s = scrollbarWidth;
  // Either dimension overflowing brings both bars. A 390x500 child in a 400x400 viewport gets a
  // 385x385 clip, so it scrolls sideways too.
  scrollbarsShown = !bumpMode && (child->width > width || child->height > height) &&
                    width > s && height > s;
  if (scrollbarsShown) {
    clipWindow->resize(width - s, height - s);
    hScrollbar->map();
    vScrollbar->map();
  } else {
    clipWindow->resize(width, height);
    hScrollbar->unmap();
    vScrollbar->unmap();
  }
  // Needs the clip window's new size for its limits, and must precede the scrollbars, which are
  // set from the clamped offsets.
  setOffset(xOffset, yOffset);
  if (scrollbarsShown) {
    XMoveWindow(toolkitDisplay, hScrollbar->xWindow, 0, height - s);
    hScrollbar->resize(width - s, s);
    hScrollbar->set(child->width, -xOffset, width - s, 0);
    XMoveWindow(toolkitDisplay, vScrollbar->xWindow, width - s, 0);
    vScrollbar->resize(s, height - s);
    vScrollbar->set(child->height, -yOffset, height - s, 1);
  }
}

void TXViewport::scrollbarPos(int x, int y, TXScrollbar* scrollbar) {
  if (scrollbar == hScrollbar.get())
    setOffset(-x, yOffset);
  else if (scrollbar == vScrollbar.get())
    setOffset(xOffset, -y);
}

bool TXViewport::bumpScrollEvent(XMotionEvent* event) {
  if (!bumpMode || !child) return false;
  // Root coordinates are compared with the viewport's own size, so the edges match only when it
  // fills the screen from (0, 0).
  bumpStepX = edgeStep(event->x_root, width);
  bumpStepY = edgeStep(event->y_root, height);
  if (bumpStepX || bumpStepY) {
    if (bumpTimer.isRunning()) return true;
    if (setOffset(xOffset + bumpStepX, yOffset + bumpStepY)) {
      bumpTimer.start(bumpIntervalMs);
      return true;
    }
  }
  bumpTimer.stop();
  return false;
}

bool TXViewport::timerExpired(plat::Timer*) {
  // False once the child has reached its limit, which ends the scrolling.
  return setOffset(xOffset + bumpStepX, yOffset + bumpStepY);
}
