#ifndef LIB2_TX_TXSCROLLBAR_H
#define LIB2_TX_TXSCROLLBAR_H

#include "lib2/tx/TXWindow.h"

class TXScrollbar;

class TXScrollbarCallback {
public:
  virtual ~TXScrollbarCallback() {}
  // The user moved the scrollbar to these starts.
  virtual void scrollbarPos(int x, int y, TXScrollbar* scrollbar) = 0;
};

// A plain X scrollbar: a trough with a bevelled thumb on one axis. Clicks
// before or after the thumb page, dragging the thumb scrolls.
class TXScrollbar : public TXWindow, public TXEventHandler {
public:
  TXScrollbar(int width, int height, bool vertical, TXScrollbarCallback* callback,
              TXWindow* parent);

  // limit is the whole extent (at least 1), start the first visible unit
  // and length the visible extent, on axis 0 (x) or 1 (y).
  void set(int limit, int start, int length, int axis);
  void handleEvent(TXWindow* window, XEvent* event) override;

  int limit[2], start[2], len[2];

private:
  void paint();
  int thumbStart(int axis) const;
  int thumbLength(int axis) const;
  int extent(int axis) const { return axis ? height : width; }

  TXScrollbarCallback* callback;
  bool vertical;
  bool dragging = false;
  int pressPosition[2] = {0, 0};
  int pressStart[2] = {0, 0};
};

#endif
