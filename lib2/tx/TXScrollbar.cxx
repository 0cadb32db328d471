/*
 * Turns clicks and drags into start positions and draws the thumb for them. Both axes hold a
 * limit, a start and a length in the caller's units; set clamps and stores them and repaints, and
 * user input goes through set before the callback hears of it.
 */
#include "lib2/tx/TXScrollbar.h"

#include "lib1/plat/Exception.h"
#include "lib2/tx/TXUtil.h"

#include <algorithm>

TXScrollbar::TXScrollbar(int w, int h, bool vertical_, TXScrollbarCallback* callback_,
                         TXWindow* parent_)
  : TXWindow(w, h, parent_), callback(callback_), vertical(vertical_) {
  // The whole extent counts as visible until set is called, and a limit of 1 keeps the thumb's
  // divisions valid.
  for (int i = 0; i < 2; i++) {
    limit[i] = 1;
    start[i] = 0;
    len[i] = 1;
  }
  setEventHandler(this);
  addEventMask(ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask);
  XSetWindowBackground(toolkitDisplay, xWindow, troughPixel);
  XClearWindow(toolkitDisplay, xWindow);
}

void TXScrollbar::set(int limit_, int start_, int length, int axis) {
  PLAT_ASSERT(limit_ > 0);
  // The length is clamped first because the start's upper bound depends on it: limit 100, length
  // 30 and start 90 give a start of 70.
  length = std::max(0, std::min(length, limit_));
  start_ = std::max(0, std::min(start_, limit_ - length));
  if (limit[axis] == limit_ && start[axis] == start_ && len[axis] == length) return;
  limit[axis] = limit_;
  start[axis] = start_;
  len[axis] = length;
  paint();
}

int TXScrollbar::thumbStart(int axis) const {
  // Adding half the limit rounds to the nearest pixel: 200 pixels, start 250 and limit 1000 give
  // 50500 / 1000 = 50. The product is 64-bit so that large limits do not overflow.
  return static_cast<int>((static_cast<int64_t>(extent(axis)) * start[axis] + limit[axis] / 2) /
                          limit[axis]);
}

int TXScrollbar::thumbLength(int axis) const {
  return static_cast<int>((static_cast<int64_t>(extent(axis)) * len[axis] + limit[axis] / 2) /
                          limit[axis]);
}

void TXScrollbar::paint() {
  int x = thumbStart(0), y = thumbStart(1), w = thumbLength(0), h = thumbLength(1);
  Display* d = toolkitDisplay;
  XClearArea(d, xWindow, 0, 0, width, y, False);
  XClearArea(d, xWindow, 0, y, x, h, False);
  XClearArea(d, xWindow, x + w, y, width - x - w, h, False);
  XClearArea(d, xWindow, 0, y + h, width, height - y - h, False);
  // Drawn last, because XClearArea takes a zero width or height to mean up to the window's edge
  // and can then clear the thumb's area too.
  drawBevel(toolkitGC, x, y, w, h, bevel, bgPixel, lightPixel, darkPixel, false);
}

void TXScrollbar::handleEvent(TXWindow*, XEvent* event) {
  switch (event->type) {
  case Expose:
    paint();
    break;
  case ButtonPress: {
    int position[2] = {event->xbutton.x, event->xbutton.y};
    bool inside[2];
    int newStart[2];
    for (int axis = 0; axis < 2; axis++) {
      pressPosition[axis] = position[axis];
      pressStart[axis] = start[axis];
      newStart[axis] = start[axis];
      int ts = thumbStart(axis);
      inside[axis] = false;
      // A press beside the thumb moves by one visible length; set stops it at the ends.
      if (position[axis] < ts)
        newStart[axis] -= len[axis];
      else if (position[axis] >= ts + thumbLength(axis))
        newStart[axis] += len[axis];
      else
        inside[axis] = true;
    }
    // An axis left at its initial values has a thumb over its full extent, so the other axis
    // decides.
    dragging = inside[0] && inside[1];
    for (int axis = 0; axis < 2; axis++) set(limit[axis], newStart[axis], len[axis], axis);
    callback->scrollbarPos(start[0], start[1], this);
    break;
  }
  case MotionNotify:
  case ButtonRelease: {
    // Only the newest position counts.
    while (XCheckTypedWindowEvent(toolkitDisplay, xWindow, MotionNotify, event)) {}
    if (!dragging) break;
    int position[2] = {event->xbutton.x, event->xbutton.y};
    if (event->type == MotionNotify) {
      position[0] = event->xmotion.x;
      position[1] = event->xmotion.y;
    }
    for (int axis = 0; axis < 2; axis++) {
      int e = std::max(1, extent(axis));
      int64_t moved = position[axis] - pressPosition[axis];
      // Measured from the press, not from the last event, so rounding errors do not add up: 10
      // pixels of 200 with limit 1000 give 10100 / 200 = 50.
      int delta = static_cast<int>((limit[axis] * moved + e / 2) / e);
      set(limit[axis], pressStart[axis] + delta, len[axis], axis);
    }
    callback->scrollbarPos(start[0], start[1], this);
    break;
  }
  }
}
