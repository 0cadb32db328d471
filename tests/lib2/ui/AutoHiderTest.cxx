/*
 * Drives the sliding engine by hand on a clock that moves only when a test says so. Slider is
 * engine, widget and callback in one, so what the engine asks for comes from plain fields and what
 * it does lands in them. A tick moves the clock and then calls the timer handler directly, after
 * which a test reads back the offset, the position and the reports. The fixture keeps a
 * TimerManager alive meanwhile, as the engine still starts and stops its timers.
 */
#include "lib2/ui/AutoHider.h"

#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

  // An engine on a clock the test moves, sliding a panel that records
  // where it was put.
  struct Slider : ui::AutoHider, ui::AutoHider::Widget, ui::AutoHider::Callback {
    Slider(int edge, int visible, int w, int h, int pw, int ph)
      : AutoHider(edge, visible, this), width(w), height(h), parentWidth(pw), parentHeight(ph) {
      // Done in the body, when the sizes are already filled in and the widget can answer for them.
      setWidget(this);
    }
    void move(int x_, int y_) override { x = x_, y = y_; }
    void size(int* w, int* h) override { *w = width, *h = height; }
    void parentSize(int* w, int* h) override { *w = parentWidth, *h = parentHeight; }
    bool isMirrored() override { return mirrored; }
    void shownChanged(bool sliding, bool shown) override {
      // Two digits, sliding then shown: "10" starts hiding, "11" starts showing, "01" is at rest
      // in view and "00" at rest hidden.
      told.push_back(std::to_string(sliding) + std::to_string(shown));
    }
    int64_t now() override { return clock; }
    // One tick of the animation timer after ms milliseconds.
    bool tick(int ms) {
      clock += ms * plat::ticksPerMs;
      // True asks for another tick, false means the slide has arrived.
      return timerExpired(&animationTimer);
    }
    bool hideTimerRuns() const { return hideTimer.isRunning(); }
    bool animating() const { return animationTimer.isRunning(); }
    int interval() const { return animationTimer.getInterval(); }
    void fireHideTimer() { timerExpired(&hideTimer); }

    int width, height, parentWidth, parentHeight;
    int x = -1000, y = -1000;
    bool mirrored = false;
    int64_t clock = 1000000;
    std::vector<std::string> told;
  };

  class AutoHiderTest : public ::testing::Test {
  protected:
    plat::TimerManager timers;
  };

  TEST_F(AutoHiderTest, TopPanelSlidesOutStepByStep) {
    Slider s(ui::AutoHider::Top, 4, 100, 40, 300, 200);
    // The height of 40 less the 4 pixels that stay visible.
    EXPECT_EQ(36, s.travel());
    s.setShown(false);
    EXPECT_EQ(std::vector<std::string>{"10"}, s.told);
    EXPECT_TRUE(s.animating());
    EXPECT_EQ(20, s.interval());  // 300 / 36 = 8, raised to 20
    EXPECT_TRUE(s.tick(20));
    EXPECT_EQ(2, s.getOffset());  // 20 x 36 / 300
    // Centred along the edge: (300 - 100) / 2.
    EXPECT_EQ(100, s.x);
    EXPECT_EQ(-2, s.y);
    // One millisecond is worth 1 x 36 / 300 = 0 pixels, which would stall the slide without the
    // minimum.
    EXPECT_TRUE(s.tick(1));
    EXPECT_EQ(3, s.getOffset());  // at least one pixel
    s.setShown(true);             // reverses mid-way
    EXPECT_TRUE(s.tick(20));
    // Another 20 ms give 2 pixels, now taken off the 3.
    EXPECT_EQ(1, s.getOffset());
    // A late tick would cover 120 pixels; the offset stops at 0.
    EXPECT_FALSE(s.tick(1000));
    EXPECT_EQ(0, s.getOffset());
    EXPECT_EQ(0, s.y);
    EXPECT_EQ((std::vector<std::string>{"10", "11", "01"}), s.told);
  }

  TEST_F(AutoHiderTest, ZeroDurationJumps) {
    Slider s(ui::AutoHider::Top, 4, 100, 40, 300, 200);
    s.setShown(false, 0);
    EXPECT_EQ(-36, s.y);
    // Both reports come even though nothing slides.
    EXPECT_EQ((std::vector<std::string>{"10", "00"}), s.told);
    EXPECT_FALSE(s.animating());
    EXPECT_FALSE(s.isShown());
  }

  // Hidden, the panel leaves 4 pixels in view: 4 - 40 = -36 at the top, 200 - 4 = 196 at the
  // bottom, 4 - 100 = -96 at the left, 300 - 4 = 296 at the right. Mirroring puts a top panel at
  // the bottom.
  TEST_F(AutoHiderTest, PlacementPerEdge) {
    struct Case {
      int edge;
      bool mirrored;
      int x, y;
    } cases[] = {
      {ui::AutoHider::Top, false, 100, -36},
      {ui::AutoHider::Bottom, false, 100, 196},
      {ui::AutoHider::Top, true, 100, 196},
      {ui::AutoHider::Left, false, -96, 80},
      {ui::AutoHider::Right, false, 296, 80},
    };
    for (const Case& c : cases) {
      Slider s(c.edge, 4, 100, 40, 300, 200);
      s.mirrored = c.mirrored;
      s.setShown(false, 0);
      EXPECT_EQ(c.x, s.x) << c.edge << c.mirrored;
      EXPECT_EQ(c.y, s.y) << c.edge << c.mirrored;
    }
    Slider wide(ui::AutoHider::Top, 4, 500, 40, 300, 200);
    wide.updatePosition();
    // Centring would give (300 - 500) / 2 = -100; a panel wider than its parent starts at 0
    // instead.
    EXPECT_EQ(0, wide.x);
  }

  TEST_F(AutoHiderTest, LockingAndDelayedHiding) {
    Slider s(ui::AutoHider::Top, 4, 100, 40, 300, 200);
    s.setLocked(true);
    s.setShown(false, 0);
    EXPECT_TRUE(s.isShown());
    EXPECT_TRUE(s.told.empty());
    // The hide timer may start while locked, but its expiry then changes nothing.
    s.showFor(3000);
    EXPECT_TRUE(s.hideTimerRuns());
    s.fireHideTimer();
    EXPECT_TRUE(s.isShown());

    s.setLocked(false);
    // Calls without a duration now jump, so the rest needs no ticks.
    s.setDefaultDuration(0);
    s.setShown(false);
    s.showFor(3000);
    EXPECT_EQ(0, s.y);
    EXPECT_TRUE(s.isShown());
    EXPECT_TRUE(s.hideTimerRuns());
    s.fireHideTimer();
    EXPECT_FALSE(s.isShown());
    EXPECT_EQ(-36, s.y);
  }

}
