#include <gtest/gtest.h>

#include "lib2/ui/unix/TXAutoHider.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "tests/lib2/tx/ToolkitFixture.h"

namespace {

  // Moves the pointer to a root position and dispatches the crossing
  // events it causes.
  void pointerTo(int x, int y) {
    XWarpPointer(toolkitDisplay, None, DefaultRootWindow(toolkitDisplay), 0, 0, 0, 0, x, y);
    txtest::pump();
  }

  // A 300 x 200 parent at (100, 100) with a 100 x 40 panel sliding from its
  // top edge, 4 pixels of it left visible.
  struct Scene {
    Scene() : parent(300, 200), panel(100, 40), hider(ui::AutoHider::Top, 4, nullptr) {
      parent.setPosition(rfb::Point(100, 100), true);
      parent.map();
      panel.map();
      hider.setWindow(&panel);
      hider.setParent(&parent);
      hider.setDefaultDuration(0);
      pointerTo(0, 0);
      XSync(toolkitDisplay, False);
    }
    plat::TimerManager timers;
    TXWindow parent;
    TXWindow panel;
    ui::TXAutoHider hider;
  };

  TEST(TXAutoHider, LeavingThePanelOutOfTheParentKeepsItShown) {
    txtest::inChild([] {
      Scene s;
      pointerTo(250, 110);  // into the panel, which sits at x 100 in the parent
      EXPECT_TRUE(s.hider.isShown());
      pointerTo(250, 50);   // out through the parent's top edge
      EXPECT_TRUE(s.hider.isShown());
      pointerTo(250, 250);  // into the parent's own area
      EXPECT_FALSE(s.hider.isShown());
      EXPECT_EQ(36, s.hider.getOffset());
      pointerTo(250, 102);  // the visible strip brings it back
      EXPECT_TRUE(s.hider.isShown());
      pointerTo(250, 250);  // from the panel into the parent
      EXPECT_FALSE(s.hider.isShown());
    });
  }

  // The toolbar's rule: leaving it in any direction sends it out.
  TEST(TXAutoHider, ToldSoLeavingThePanelOutOfTheParentSendsItOut) {
    txtest::inChild([] {
      Scene s;
      s.hider.setHideWhenLeftOutwards(true);
      pointerTo(250, 110);
      EXPECT_TRUE(s.hider.isShown());
      pointerTo(250, 50);
      EXPECT_FALSE(s.hider.isShown());
      pointerTo(250, 102);
      EXPECT_TRUE(s.hider.isShown());
      pointerTo(20, 120);   // out sideways, past the parent's left edge
      EXPECT_FALSE(s.hider.isShown());
    });
  }

  TEST(TXAutoHider, ShowForHoldsOffEnteringTheParent) {
    txtest::inChild([] {
      Scene s;
      s.hider.setShown(false, 0);
      s.hider.showFor(3000);
      pointerTo(250, 250);
      EXPECT_TRUE(s.hider.isShown());
      s.hider.setShown(true, 0);  // ends the hold-off like the expiry would
      pointerTo(0, 0);
      pointerTo(250, 250);
      EXPECT_FALSE(s.hider.isShown());
    });
  }

  TEST(TXAutoHider, NullWindowsFailTheirChecks) {
    ui::TXAutoHider hider(ui::AutoHider::Top, 4, nullptr);
    EXPECT_DEATH(hider.setWindow(nullptr), "Assertion 'win_' failed at .*TXAutoHider.cxx:26");
    EXPECT_DEATH(hider.setParent(nullptr), "Assertion 'parent_' failed at .*TXAutoHider.cxx:34");
  }

}
