#ifndef LIB2_TX_TXVIEWPORT_H
#define LIB2_TX_TXVIEWPORT_H

#include "lib1/plat/Timer.h"
#include "lib2/tx/TXScrollbar.h"

#include <memory>

class TXViewport;

class TXViewportCallback {
public:
  virtual ~TXViewportCallback() {}
  // Told at the start of every re-layout.
  virtual void viewportResized(TXViewport* viewport) = 0;
};

// Shows part of a larger child window through a clip window, scrolled with
// two scrollbars or, in bump mode, by resting the pointer on a screen edge.
class TXViewport : public TXWindow, public TXScrollbarCallback, public plat::Timer::Callback {
public:
  TXViewport(int width, int height, TXWindow* parent = nullptr, bool overrideRedirect = false);
  ~TXViewport() override;

  // The child is not owned.
  void setChild(TXWindow* child);
  void setBumpScroll(bool on);
  // Moves the child within its limits; false when it did not move.
  bool setOffset(int x, int y);
  // In bump mode, starts or stops edge scrolling for a motion event;
  // true while the viewport scrolls.
  bool bumpScrollEvent(XMotionEvent* event);

  void resizeNotify() override;
  void scrollbarPos(int x, int y, TXScrollbar* scrollbar) override;
  bool timerExpired(plat::Timer* timer) override;

  TXViewportCallback* callback = nullptr;
  int xOffset = 0, yOffset = 0;

  enum { scrollbarWidth = 15, bumpStep = 20, bumpIntervalMs = 25 };

private:
  std::unique_ptr<TXWindow> clipWindow;
  TXWindow* child = nullptr;
  std::unique_ptr<TXScrollbar> hScrollbar, vScrollbar;
  plat::Timer bumpTimer;
  bool bumpMode = false;
  bool scrollbarsShown = false;
  int bumpStepX = 0, bumpStepY = 0;
};

#endif
