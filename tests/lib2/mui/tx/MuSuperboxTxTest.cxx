/*
 * Drives a superbox's pop-up with pointer input on a live X display and checks which presses close
 * it and where the closing press ends up. Both tests build a dialog with Find, show it, open the
 * pop-up with setPopupShown and then move and click as a user would. Effects arrive later as X
 * events, so an expected change is awaited with runUntil. Where nothing should change there is no
 * condition to wait for, so a sync and a pump come before the check.
 */
#include "tests/lib2/mui/tx/WindowFixture.h"

#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuSuperbox.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <memory>
#include <string>
#include <vector>

using txtest::inChild;

namespace {

  // A dialog of the window back-ends with a column to fill, shown by
  // show().
  struct Find {
    // The back-ends go in first, because the dialog and its layout are made through the installed
    // hooks and txwin::window() later casts the dialog to MuDialogTx without checking.
    Find() {
      txwin::installBackends();
      d.reset(mui::MuDialog::create("dlg", "Find", mui::MuSize(300, 200), 0));
      body = mui::MuLayout::create(d.get(), "body", mui::MuLayout::Vertical);
    }
    // Mapping and painting happen after setShown returns, so the result tells whether an image has
    // arrived. Callers assert it before they aim clicks at the window.
    bool show() {
      d->setShown(true);
      return txtest::runUntil([&] { return txwin::window(d.get())->hasImage(); });
    }
    // Declared before d, so it is there when the dialog is made and outlives it on destruction.
    plat::TimerManager timers;
    std::unique_ptr<mui::MuDialog> d;
    mui::MuLayout* body;
  };

  struct Seen : mui::MuObserver {
    // Gives entries such as "row:1". The name goes straight into a std::string, so an observed
    // element must have one.
    void notify(mui::MuElement* e, int event) override {
      events.push_back(std::string(e->getName()) + ":" + std::to_string(event));
    }
    std::vector<std::string> events;
  };

}

TEST(MuSuperboxTx, APressOutsideThePopupClosesItAWheelTurnDoesNot) {
  inChild([] {
    Find f;
    mui::MuSuperbox* box = mui::MuSuperbox::create(f.body, "host", "Host", nullptr, 80);
    ASSERT_TRUE(f.show());
    mui::MuDialogTx* popup = txwin::window(box->getPopup());
    box->setPopupShown(true);
    ASSERT_TRUE(txtest::runUntil([&] { return popup->hasImage(); }));

    txtest::User user;
    Window dialogWindow = txwin::window(f.d.get())->xWindow;
    // Near the lower right corner of the 300 by 200 dialog, clear of the pop-up.
    user.moveTo(dialogWindow, 280, 180);
    // X reports wheel turns as presses of buttons 4 and 5, so the pop-up has to tell them from the
    // press of button 1 that closes it.
    for (unsigned wheel : {4u, 5u}) user.click(wheel);
    XSync(toolkitDisplay, False);
    txtest::pump();
    EXPECT_TRUE(popup->mapped);
    EXPECT_FALSE(popup->hidePending());
    EXPECT_FALSE(popup->isDone());

    user.click(1);
    ASSERT_TRUE(txtest::runUntil([&] { return popup->isDone(); }));
    EXPECT_FALSE(popup->mapped);
    EXPECT_TRUE(txwin::window(f.d.get())->mapped);
  });
}

// The press that closes the pop-up goes on to where it landed, once: a
// button of the dialog is pressed, a disabled one is not, and another
// program's window gets it. A click inside the pop-up stays there, and one
// on the superbox's own arrow only closes it.
TEST(MuSuperboxTx, APressOutsideThePopupStillActsOnceWhereItLands) {
  inChild([] {
    Find f;
    mui::MuButton* go = mui::MuButton::create(f.body, "go", "Go");
    mui::MuButton* off = mui::MuButton::create(f.body, "off", "Off");
    off->setEnabled(false);
    // Last, so that its pop-up hangs below the buttons.
    mui::MuSuperbox* box = mui::MuSuperbox::create(f.body, "host", "Host", nullptr, 40);
    mui::MuButton* row = mui::MuButton::create(box->getPopup(), "row", "Row");
    Seen seen;
    // The box is observed as well, so a press wrongly passed on to it would show up as an extra
    // event.
    for (mui::MuElement* e : std::vector<mui::MuElement*>{go, off, row, box}) e->addObserver(&seen);
    ASSERT_TRUE(f.show());
    mui::MuDialogTx* popup = txwin::window(box->getPopup());
    auto open = [&] {
      box->setPopupShown(true);
      // An image alone is not enough: presses outside reach the pop-up through its pointer grab,
      // so clicking before the grab is held would test something else.
      ASSERT_TRUE(txtest::runUntil([&] { return popup->hasImage() && pointerGrabWindow == popup; }));
    };
    // Gives a second, unwanted delivery the chance to arrive before the events are counted.
    auto settle = [] {
      XSync(toolkitDisplay, False);
      txtest::pump();
    };

    open();
    txwin::clickOn(box->getPopup(), row);
    ASSERT_TRUE(txtest::runUntil([&] { return seen.events.size() == 1; }));
    EXPECT_EQ("row:1", seen.events[0]);
    EXPECT_EQ(pointerGrabWindow, popup);

    txwin::clickOn(f.d.get(), off);
    ASSERT_TRUE(txtest::runUntil([&] { return popup->isDone(); }));
    settle();
    EXPECT_EQ(1u, seen.events.size());

    open();
    // Eight pixels in from the right edge lies on the arrow: in a box 100 wide that is x = 92.
    txwin::clickOn(f.d.get(), box, mui::MuCommonWvw::widgetOf(box)->width() - 8);
    ASSERT_TRUE(txtest::runUntil([&] { return popup->isDone(); }));
    settle();
    EXPECT_EQ(1u, seen.events.size());

    open();
    txwin::clickOn(f.d.get(), go);
    // The button's event and the closing are awaited separately, so the test does not depend on
    // which comes first.
    ASSERT_TRUE(txtest::runUntil([&] { return seen.events.size() == 2; }));
    EXPECT_EQ("go:1", seen.events[1]);
    EXPECT_TRUE(txtest::runUntil([&] { return popup->isDone(); }));
    settle();
    EXPECT_EQ(2u, seen.events.size());

    // Another program's window, well away from the dialog.
    txtest::Peer peer;
    XMoveResizeWindow(peer.display, peer.window, 10, 10, 40, 40);
    XSelectInput(peer.display, peer.window, ButtonPressMask | ButtonReleaseMask);
    XMapWindow(peer.display, peer.window);
    // The peer has its own connection, so its requests must have reached the server before the
    // pop-up opens on the toolkit's connection.
    XSync(peer.display, False);
    open();
    txtest::User user;
    user.moveTo(peer.window, 20, 20);
    user.click(1);
    std::vector<int> got;
    // The peer selected button events alone, so a press delivered twice would show in the list as
    // an additional ButtonPress.
    EXPECT_TRUE(txtest::runUntil([&] {
      while (XPending(peer.display)) {
        XEvent e;
        XNextEvent(peer.display, &e);
        got.push_back(e.type);
      }
      return got.size() >= 2;
    }));
    EXPECT_EQ((std::vector<int>{ButtonPress, ButtonRelease}), got);
    EXPECT_EQ(nullptr, pointerGrabWindow);
    EXPECT_TRUE(txtest::runUntil([&] { return popup->isDone(); }));
    settle();
    EXPECT_EQ(2u, seen.events.size());
  });
}
