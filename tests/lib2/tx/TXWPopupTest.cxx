// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXWPopup.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWRoot.h"
#include "lib2/wvw/Widget.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <string>
#include <vector>

using txtest::inChild;
using txtest::runUntil;

namespace {

struct Clickable : wvw::Widget {
  void paint(rfb::FullFramePixelBuffer* pb) override {
    painted = true;
    pb->fillRect(getRect(), pixel(pb, wvw::Colour::green));
  }
  rfb::Point getPreferredSize() override { return rfb::Point(); }
  bool buttonDown(int b, wvw::Widget* w) override {
    presses++;
    return wvw::Widget::buttonDown(b, w);
  }
  bool painted = false;
  int presses = 0;
};

// A window under the popup, and the popup's widget.
struct Scene {
  Scene() : below(&belowWidget) {
    below.setWMProperties("below", nullptr);
    below.resize(400, 300);
    below.setVisible(true);
    popupWidget.setSize(50, 30);
    runUntil([this] { return belowWidget.painted; });
  }
  tx::TXWPopup* popup() { return tx::TXWRoot::instance()->popupOf(&popupWidget); }
  void show(bool grab) {
    tx::TXWRoot::instance()->showPopup(&popupWidget, true, grab, below.rootPosition() + rfb::Point(100, 100));
    EXPECT_TRUE(runUntil([this] { return popupWidget.painted; }));
  }
  // A click in the popup reaches its widget; one beside it, in the window
  // below, closes it, hides the widget and reaches nothing else.
  void clickInsideThenBeside() {
    user.moveTo(popup()->xWindow, 10, 10);
    user.click(1);
    EXPECT_TRUE(runUntil([this] { return popupWidget.presses == 1; }));
    EXPECT_NE(popup(), nullptr);
    user.moveTo(below.xWindow, 20, 20);
    user.click(1);
    EXPECT_TRUE(runUntil([this] { return popup() == nullptr; }));
    txtest::pump();
    EXPECT_EQ(belowWidget.presses, 0);
    EXPECT_FALSE(popupWidget.isVisible());
  }
  plat::TimerManager timers;
  Clickable belowWidget, popupWidget;
  tx::TXWParent below;
  txtest::User user;
};

} // namespace

TEST(TXWPopup, AGrabbingPopupClosesOnAClickOutsideThatReachesNothingElse)
{
  inChild([] {
    Scene s;
    s.show(true);
    ASSERT_NE(s.popup(), nullptr);
    EXPECT_EQ(pointerGrabWindow, s.popup());
    EXPECT_EQ(keyboardGrabWindow, s.popup());

    s.clickInsideThenBeside();
    EXPECT_EQ(pointerGrabWindow, nullptr);
    EXPECT_EQ(keyboardGrabWindow, nullptr);
  });
}

// Another client's pointer grab keeps the popup from its own; a later press
// in a window of the program closes it all the same.
TEST(TXWPopup, APopupDeniedItsGrabClosesOnAClickInAnotherWindowOfTheProgram)
{
  inChild([] {
    Scene s;
    txtest::Peer other;
    ASSERT_TRUE(other.grab(false));
    s.show(true);
    EXPECT_EQ(pointerGrabWindow, nullptr);
    other.ungrab();

    s.clickInsideThenBeside();
    // Its own close leaves the next press to the window.
    s.user.click(1);
    EXPECT_TRUE(runUntil([&] { return s.belowWidget.presses == 1; }));
  });
}

// Another client holding the keyboard as the popup shows delays its
// keyboard grab until that client lets go, not for good.
TEST(TXWPopup, AGrabbingPopupTakesTheKeyboardOnceAnotherClientLetsItGo)
{
  inChild([] {
    Scene s;
    txtest::Peer other;
    ASSERT_TRUE(other.grab(true));
    s.show(true);
    EXPECT_EQ(pointerGrabWindow, s.popup());
    EXPECT_EQ(keyboardGrabWindow, nullptr);
    other.ungrab();
    EXPECT_TRUE(runUntil([&] { return keyboardGrabWindow == s.popup(); }));
  });
}

TEST(TXWPopup, APopupWithoutAGrabIgnoresClicksOutside)
{
  inChild([] {
    Scene s;
    s.show(false);
    EXPECT_EQ(pointerGrabWindow, nullptr);
    s.user.moveTo(s.below.xWindow, 20, 20);
    s.user.click(1);
    EXPECT_TRUE(runUntil([&] { return s.belowWidget.presses == 1; }));
    EXPECT_NE(s.popup(), nullptr);
    tx::TXWRoot::instance()->showPopup(&s.popupWidget, false, false, rfb::Point());
    EXPECT_EQ(s.popup(), nullptr);
  });
}

TEST(TXWPopup, HidingAGrabbingPopupReleasesBothGrabs)
{
  inChild([] {
    Scene s;
    s.show(true);
    s.show(true);  // shown again: still one grab, held by the popup
    EXPECT_EQ(pointerGrabWindow, s.popup());
    tx::TXWRoot::instance()->showPopup(&s.popupWidget, false, false, rfb::Point());
    EXPECT_EQ(pointerGrabWindow, nullptr);
    EXPECT_EQ(keyboardGrabWindow, nullptr);
    EXPECT_EQ(tx::TXWRoot::instance()->getScreenRect(), rfb::Rect(0, 0, 1024, 768));
  });
}
