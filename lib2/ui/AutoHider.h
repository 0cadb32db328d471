#ifndef LIB2_UI_AUTOHIDER_H
#define LIB2_UI_AUTOHIDER_H

#include "lib1/plat/Timer.h"

#include <cstdint>

namespace ui {

  // Slides a panel in and out along one edge of its parent, leaving a strip
  // visible while it is out. The panel is moved through a Widget.
  class AutoHider : public plat::Timer::Callback {
  public:
    enum Edge { Top = 0, Bottom = 1, Left = 2, Right = 3 };

    class Widget {
    public:
      virtual ~Widget() {}
      virtual void move(int x, int y) = 0;
      virtual void size(int* width, int* height) = 0;
      virtual void parentSize(int* width, int* height) = 0;
      // Swaps the placements of the top and bottom edges.
      virtual bool isMirrored() { return false; }
    };

    class Callback {
    public:
      virtual ~Callback() {}
      // sliding: a slide starts (true) or has ended; shown: the target.
      virtual void shownChanged(bool sliding, bool shown) = 0;
    };

    AutoHider(int edge, int visiblePart, Callback* callback);
    ~AutoHider() override;

    void setWidget(Widget* w) { widget = w; }
    // A negative duration is the default one.
    void setShown(bool shown, int durationMs = -1);
    // Shows at once, hides after the delay.
    void showFor(int delayMs);
    void updatePosition();
    void setLocked(bool l) { locked = l; }
    bool isLocked() const { return locked; }
    bool isShown() const { return shown; }
    void setDefaultDuration(int ms) { defaultDuration = ms; }
    int getOffset() const { return offset; }
    int travel();

    bool timerExpired(plat::Timer* timer) override;

  protected:
    // The monotonic clock in ticks; tests replace it.
    virtual int64_t now();

    plat::Timer animationTimer;
    plat::Timer hideTimer;
    Widget* widget = nullptr;
    Callback* callback;
    int edge;
    int visiblePart;
    int offset = 0;
    int64_t stepTime = 0;
    int duration = 0;
    int defaultDuration = 300;
    bool shown = true;
    bool locked = false;
  };

}

#endif
