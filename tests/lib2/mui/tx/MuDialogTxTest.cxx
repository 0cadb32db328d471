/*
 * Drives dialogs as real X windows and checks what the window manager, the user and the test
 * channel see of them. Each test runs in a child process with the back-ends installed, builds its
 * dialogs there and lets the toolkit work through runUntil, pump or settle before it looks at the
 * result. Nothing happens in the toolkit between those calls, so a check placed too early sees the
 * old state. Window managers are created before the dialogs they are to handle, and input comes
 * from a simulated user.
 */
#include "tests/lib2/mui/tx/WindowFixture.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/os/RuntimeDir.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Time.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/MuiComms.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/tx/TXUtil.h"
#include "tests/support/FakeWindowManager.h"
#include "tests/support/MuiClient.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/RealWindowManager.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <memory>
#include <thread>

using txtest::inChild;

namespace {

  using mui::MuDialog;

  // A dialog of the window back-end with a vertical body layout holding a
  // static text "text" and a button "ok".
  struct Dlg {
    explicit Dlg(uint32_t flags, mui::MuSize size = mui::MuSize(300, 200), MuDialog* parent = nullptr)
      : dialog(MuDialog::create("dlg", "Dialog", size, flags, parent)) {
      // The order of creation matters: the body needs the dialog, and the text and button need the
      // body as their parent.
      body = mui::MuLayout::create(dialog.get(), "body", mui::MuLayout::Vertical);
      text = mui::MuStatic::create(body, "text", "Some text to press on");
      ok = mui::MuButton::create(body, "ok", "OK");
      dialog->setSpecialButton(MuDialog::Default, ok);
    }
    mui::MuDialogTx* win() { return txwin::window(dialog.get()); }
    // The element's top left corner within the dialog's window. Both positions are taken in root
    // coordinates and subtracted: an element at (50, 70) in a window at (40, 50) gives (10, 20).
    rfb::Point at(mui::MuElement* e) {
      rfb::Point origin;
      mui::MuCommonWvw::widgetOf(e)->getRoot(&origin);
      return origin - win()->rootPosition();
    }
    // Returns once the window has an image and the events that followed are handled, so positions
    // read afterwards are the settled ones.
    void showAndSettle() {
      dialog->setShown(true);
      EXPECT_TRUE(txtest::runUntil([&] { return win()->hasImage(); }));
      txtest::pump();
    }
    // Only the dialog is owned here. The other three are plain pointers to elements created
    // beneath it and must not be used once it is gone.
    std::unique_ptr<MuDialog> dialog;
    mui::MuLayout* body;
    mui::MuStatic* text;
    mui::MuButton* ok;
  };

  // Records events in order of arrival as "name:number", so event 1 of the button "ok" becomes
  // "ok:1". Observed elements need a name, as a std::string cannot be built from null.
  struct Seen : mui::MuObserver {
    void notify(mui::MuElement* e, int event) override {
      events.push_back(std::string(e->getName()) + ":" + std::to_string(event));
    }
    std::vector<std::string> events;
  };

  // Input sent through XTest has reached the toolkit and been handled, and
  // what that sent has reached the server.
  void settle() {
    // XSync returns when the server has processed the requests sent so far on this connection;
    // False keeps the events that came in queued, for pump to handle.
    XSync(toolkitDisplay, False);
    txtest::pump();
    XSync(toolkitDisplay, False);
  }

  // Runs body in a child on the shared display with the back-ends in.
  void withBackends(const std::function<void()>& body) {
    inChild([&] {
      // The timer manager is there before the back-ends and outlives everything body creates.
      plat::TimerManager timers;
      txwin::installBackends();
      body();
    });
  }

}

TEST(MuDialogTx, ADialogIsPlacedOverItsParent) {
  withBackends([] {
    zortest::FakeWindowManager wm(DisplayString(toolkitDisplay), {});
    Dlg parent(0, mui::MuSize(400, 300));
    parent.dialog->setPosition(mui::MuPoint(100, 100));
    parent.showAndSettle();
    EXPECT_EQ(rfb::Point(100, 100), parent.win()->rootPosition());
    // The odd height shows the rounding: y is 100 + (300 - 101) / 2, where 99.5 is cut to 99,
    // giving 199. x is 100 + (400 - 200) / 2 = 200.
    Dlg child(0, mui::MuSize(200, 101), parent.dialog.get());
    child.showAndSettle();
    EXPECT_EQ(rfb::Point(200, 199), child.win()->rootPosition());
    EXPECT_EQ(mui::MuPoint(200, 199), child.dialog->getPosition());
    txtest::saveScreenshot(child.win()->xWindow, "dialog-window");
  });
}

// A dialog given the window it belongs to, a plain window as a session's
// is, at creation or before it shows, stays above it and is centred over it.
TEST(MuDialogTx, ADialogIsPlacedOverTheWindowItBelongsTo) {
  withBackends([] {
    zortest::FakeWindowManager wm(DisplayString(toolkitDisplay), {});
    TXWindow owner(400, 300);
    owner.setPosition(rfb::Point(100, 100), true);
    owner.map();
    txtest::pump();
    // Both ways of naming the owner must end the same: as an argument of create, or through
    // aboutToShow before the dialog is shown.
    for (bool atCreation : {true, false}) {
      SCOPED_TRACE(atCreation);
      std::unique_ptr<MuDialog> dialog(
        MuDialog::create("dlg", "Dialog", mui::MuSize(200, 100), 0, nullptr,
                         atCreation ? &owner : nullptr));
      if (!atCreation) dialog->aboutToShow(&owner);
      mui::MuDialogTx* win = txwin::window(dialog.get());
      EXPECT_EQ(static_cast<TXWindow*>(win), dialog->nativeWindow());
      dialog->setShown(true);
      EXPECT_TRUE(txtest::runUntil([&] { return win->hasImage(); }));
      txtest::pump();
      // Starts at 0 so that a missing hint fails the comparison with the owner's window instead of
      // reading an unset value.
      Window transient = 0;
      XGetTransientForHint(toolkitDisplay, win->xWindow, &transient);
      EXPECT_EQ(owner.xWindow, transient);
      rfb::Point o = owner.rootPosition(), p = win->rootPosition();
      // Computed from the real positions and sizes; with the owner at 100 and 400 wide, a dialog
      // 200 wide belongs at x = 200.
      EXPECT_EQ(o.x + (owner.width - win->TXWindow::width) / 2, p.x);
      EXPECT_EQ(o.y + (owner.height - win->TXWindow::height) / 2, p.y);
    }
  });
}

// Every bound is taken from clock readings around the calls it concerns,
// so a loaded machine makes the checks fewer, never wrong.
TEST(MuDialogTx, HidingWithinASecondOfAConfigureNotifyIsDeferred) {
  withBackends([] {
    // Hidden before any ConfigureNotify: ends at once.
    Dlg early(0);
    early.dialog->setShown(false);
    EXPECT_TRUE(early.win()->isDone());
    EXPECT_FALSE(early.win()->hidePending());

    // Brackets the moment at which the base class handles the event with one clock reading before
    // and one after it. Both stay at -1 until the first ConfigureNotify, which is what the wait
    // after setShown looks for.
    struct Counting : mui::MuDialogTx {
      using MuDialogTx::MuDialogTx;
      void configureNotify() override {
        int64_t before = plat::monotonicTime();
        MuDialogTx::configureNotify();
        from = before;
        to = plat::monotonicTime();
      }
      // The last ConfigureNotify was taken between these times.
      int64_t from = -1, to = -1;
    };
    // Built directly and not through MuDialog::create, which could not return this subclass.
    Counting d("dlg", "Dialog", mui::MuSize(200, 100), 0, nullptr, nullptr);
    const int64_t second = plat::ticksPerSecond;

    // Hides d; true when that came within the second, and the hide then
    // waits until the second is over, not a whole second from now.
    auto hideWithinTheSecond = [&] {
      int64_t before = plat::monotonicTime();
      d.setShown(false);
      int64_t after = plat::monotonicTime();
      // Even the latest possible time of the event is a full second back, so the hide must have
      // ended at once.
      if (before >= d.to + second) {
        EXPECT_TRUE(d.isDone());
        return false;
      }
      // The second may have run out between the two readings, so neither outcome can be demanded.
      if (after >= d.from + second) return false;  // too close to call
      EXPECT_TRUE(d.hidePending());
      EXPECT_TRUE(d.mapped);
      EXPECT_FALSE(d.isDone());
      // With the event between 0 and 2 ms and the hide between 300 and 301 ms, the due time must
      // lie from 999 to 1003 ms. A wait counted from the hide would give about 1300 and fail.
      EXPECT_GE(d.hideDue(), d.from + second - plat::ticksPerMs);
      EXPECT_LE(d.hideDue(), d.to + second + (after - before));
      return true;
    };

    d.setShown(true);
    ASSERT_TRUE(txtest::runUntil([&] { return d.to >= 0; }));
    // Hidden 300 ms after the window was configured.
    bool deferred = false;
    // The hide runs from a timer so that the toolkit keeps handling events during the 300 ms. The
    // callback is declared before the timer that points to it and so outlives it.
    txtest::Call hide([&] { deferred = hideWithinTheSecond(); });
    plat::Timer later(&hide);
    later.start(300);
    ASSERT_TRUE(txtest::runUntil([&] { return !later.isRunning(); }));
    ASSERT_TRUE(txtest::runUntil([&] { return d.isDone(); }));
    // Checked only if the hide really was deferred; on a slow machine it may have ended at once.
    if (deferred) EXPECT_GE(plat::monotonicTime(), d.from + second - plat::ticksPerMs);
    EXPECT_FALSE(d.getResult());
    EXPECT_FALSE(d.mapped);

    // Shown again while the hide waits: it stays up.
    int64_t shownAt = plat::monotonicTime();
    d.setShown(true);
    d.setPosition(mui::MuPoint(30, 40));  // a move brings a new ConfigureNotify
    // shownAt was read before the window was shown again, so a later from proves a new
    // ConfigureNotify and not the one of the first showing.
    ASSERT_TRUE(txtest::runUntil([&] { return d.mapped && d.from > shownAt; }));
    // When the hide came too late to be deferred there is no waiting hide to cancel, and the check
    // is left out.
    if (hideWithinTheSecond()) {
      d.setShown(true);
      EXPECT_FALSE(d.hidePending());
      EXPECT_TRUE(d.mapped);
    }
  });
}

TEST(MuDialogTx, UndecoratedOnlyWhereTheWindowManagerCanMoveIt) {
  withBackends([] {
    {
      // This manager does not list _NET_WM_MOVERESIZE, so the dialog drops Undecorated, keeps
      // Modal and sets no Motif hints. The block ends this manager before the next one starts on
      // the same display.
      zortest::FakeWindowManager wm(DisplayString(toolkitDisplay), {"_NET_WM_STATE"});
      Dlg d(MuDialog::Undecorated | MuDialog::Modal);
      EXPECT_EQ(static_cast<uint32_t>(MuDialog::Modal), d.dialog->getDialogFlags());
      EXPECT_FALSE(txwin::hasProperty(d.win()->xWindow, "_MOTIF_WM_HINTS"));
    }
    zortest::FakeWindowManager wm(DisplayString(toolkitDisplay), {"_NET_WM_MOVERESIZE"});
    Dlg d(MuDialog::Undecorated);
    EXPECT_EQ(static_cast<uint32_t>(MuDialog::Undecorated), d.dialog->getDialogFlags());
    std::vector<long> motif = txwin::cardinals(d.win()->xWindow, "_MOTIF_WM_HINTS");
    // The hints are flags, functions and decorations in that order, so at least three values must
    // be there before the third is read.
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(0, motif[2]);  // no decorations
  });
}

TEST(MuDialogTx, TheFirstButtonOnAMovablePartStartsTheWindowManagersMove) {
  withBackends([] {
    zortest::FakeWindowManager wm(DisplayString(toolkitDisplay), {"_NET_WM_MOVERESIZE"});
    txtest::User user;
    Dlg d(MuDialog::Undecorated);
    d.dialog->moveCallback = MuDialog::moveExceptButtons();
    d.dialog->setPosition(mui::MuPoint(40, 50));
    d.showAndSettle();
    rfb::Point text = d.at(d.text), ok = d.at(d.ok);
    // Clicks at a point of the dialog and returns the move requests this caused. It relies on
    // collect handing over each message once: the last check expects none although an earlier
    // click sent one.
    auto pressOn = [&](rfb::Point p, unsigned button) {
      user.moveTo(d.win()->xWindow, p.x, p.y);
      user.click(button);
      settle();
      return wm.collect("_NET_WM_MOVERESIZE");
    };
    // The other buttons are tried first, on the very spot where the first button then succeeds, so
    // the button alone makes the difference.
    EXPECT_TRUE(pressOn(text + rfb::Point(5, 3), 3).empty());
    EXPECT_TRUE(pressOn(text + rfb::Point(5, 3), 2).empty());
    EXPECT_TRUE(pressOn(ok + rfb::Point(5, 3), 1).empty());  // buttons stay buttons
    auto sent = pressOn(text + rfb::Point(5, 3), 1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(d.win()->xWindow, sent[0].window);
    rfb::Point root = d.win()->rootPosition() + text + rfb::Point(5, 3);
    // The request carries the pointer's root position, then the direction, where 8 means a move by
    // pointer, the button, and 1 for a normal application as the source.
    EXPECT_EQ(root.x, sent[0].data[0]);
    EXPECT_EQ(root.y, sent[0].data[1]);
    EXPECT_EQ(8, sent[0].data[2]);
    EXPECT_EQ(1, sent[0].data[3]);
    EXPECT_EQ(1, sent[0].data[4]);

    // A click callback that takes the press comes first.
    struct Taker : mui::ClickCallback {
      bool clicked(MuDialog*) override { return ++count > 0; }
      int count = 0;
    } taker;
    d.dialog->clickCallback = &taker;
    EXPECT_TRUE(pressOn(text + rfb::Point(5, 3), 1).empty());
    EXPECT_EQ(1, taker.count);
  });
}

TEST(MuDialogTx, TheCloseButtonAndReturn) {
  withBackends([] {
    Dlg locked(MuDialog::DisableClose);
    locked.showAndSettle();
    Seen seenLocked;
    locked.dialog->addObserver(&seenLocked);
    txtest::sendDeleteWindow(locked.win()->xWindow);
    // Nothing is expected to happen, so there is no condition to wait for; settle gives the
    // request its chance to be handled before the checks.
    settle();
    EXPECT_FALSE(locked.win()->isDone());
    EXPECT_TRUE(seenLocked.events.empty());

    Dlg d(0);
    d.showAndSettle();
    Seen seen;
    d.dialog->addObserver(&seen);
    txtest::sendDeleteWindow(d.win()->xWindow);
    ASSERT_TRUE(txtest::runUntil([&] { return d.win()->isDone(); }));
    // Comparing the whole list also proves that closing sends one event and no more.
    EXPECT_EQ((std::vector<std::string>{"dlg:3"}), seen.events);
    EXPECT_FALSE(d.win()->getResult());

    // Return presses the default button when it is let go.
    Dlg keyed(0);
    keyed.showAndSettle();
    Seen pressed;
    keyed.ok->addObserver(&pressed);
    txtest::User user;
    // Key events go to the window with the input focus, so it has to be set before the key is
    // pressed. The default button is the one Dlg registers.
    user.focus(keyed.win()->xWindow);
    user.keysym(XK_Return, true);
    settle();
    EXPECT_TRUE(pressed.events.empty());
    user.keysym(XK_Return, false);
    ASSERT_TRUE(txtest::runUntil([&] { return !pressed.events.empty(); }));
    EXPECT_EQ((std::vector<std::string>{"ok:1"}), pressed.events);
  });
}

TEST(MuDialogTx, UnderARealWindowManager) {
  withBackends([] {
    zortest::RealWindowManager wm(DisplayString(toolkitDisplay));
    Dlg framed(0);
    framed.showAndSettle();
    // The manager sets this property in its own time, from another client, so it is awaited. Its
    // values are the left, right, top and bottom widths of the frame.
    ASSERT_TRUE(txtest::runUntil([&] { return txwin::hasProperty(framed.win()->xWindow, "_NET_FRAME_EXTENTS"); }));
    std::vector<long> frame = txwin::cardinals(framed.win()->xWindow, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(4u, frame.size());
    EXPECT_GT(frame[2], 0);  // a title bar

    Dlg bare(MuDialog::Undecorated | MuDialog::KeepAbove);
    bare.dialog->moveCallback = MuDialog::moveExceptButtons();
    bare.showAndSettle();
    EXPECT_TRUE(bare.dialog->getDialogFlags() & MuDialog::Undecorated);
    Atom above = XInternAtom(toolkitDisplay, "_NET_WM_STATE_ABOVE", False);
    ASSERT_TRUE(txtest::runUntil([&] {
      // Xlib hands out 32-bit property values as longs, hence the cast before comparing with an
      // Atom. The state may hold several atoms in any order.
      for (long a : txwin::cardinals(bare.win()->xWindow, "_NET_WM_STATE"))
        if (static_cast<Atom>(a) == above) return true;
      return false;
    }));
    frame = txwin::cardinals(bare.win()->xWindow, "_NET_FRAME_EXTENTS");
    EXPECT_EQ((std::vector<long>{0, 0, 0, 0}), frame);

    // Dragged by its text, the window follows the pointer.
    txtest::User user;
    rfb::Point before = bare.win()->rootPosition();
    rfb::Point text = bare.at(bare.text) + rfb::Point(5, 3);
    user.moveTo(bare.win()->xWindow, text.x, text.y);
    user.button(1, true);
    // The manager's move begins when it has the client message; motion
    // before that moves nothing, so the pointer keeps stirring at the goal.
    Window root = DefaultRootWindow(toolkitDisplay);
    // The pointer has to travel as far as the window should: the grabbed point, moved by (60, 40).
    rfb::Point goal = before + text + rfb::Point(60, 40);
    int stir = 0;
    ASSERT_TRUE(txtest::runUntil([&] {
      // In every second round the pointer steps one pixel aside and comes back, so new motion
      // keeps arriving while each round still ends exactly at the goal.
      user.moveTo(root, goal.x + (stir++ % 2), goal.y);
      user.moveTo(root, goal.x, goal.y);
      settle();
      return bare.win()->rootPosition() == before + rfb::Point(60, 40);
    }));
    // The button is held until the window has arrived, as letting go ends the drag.
    user.button(1, false);
    txtest::saveScreenshot(bare.win()->xWindow, "dialog-undecorated");
  });
}

TEST(MuDialogTx, AnOwnBorderFramesTheContent) {
  inChild([] {
    plat::TimerManager timers;
    txwin::installBackends();
    std::unique_ptr<mui::MuDialog> d(mui::MuDialog::create("dlg", "", mui::MuSize(120, 80),
                                                           mui::MuDialog::OwnBorder));
    mui::MuDialogTx* w = txwin::window(d.get());
    d->setShown(true);
    // Having an image does not yet mean that the server shows it, so the first border pixel is
    // awaited as well.
    ASSERT_TRUE(txtest::runUntil([&] { return w->hasImage() && txtest::pixelAt(w->xWindow, 0, 0) == 0; }));
    // The last pixel of a 120 by 80 window; together with (0, 0) it shows that the border reaches
    // opposite corners, while the middle stays free of it.
    EXPECT_EQ(0ul, txtest::pixelAt(w->xWindow, 119, 79));
    EXPECT_NE(0ul, txtest::pixelAt(w->xWindow, 60, 40));
  });
}

TEST(MuDialogTx, TheTestChannelDrivesAWindowedDialog) {
  withBackends([] {
    zortest::ScratchDir base;
    os::setRuntimeBaseDir(base.path().c_str());
    plat::Configuration::global()->get("_EnableTest")->setParam("1", 50);
    io::FdSelectManager mgr(true);
    mui::MuiComms::init(nullptr, -1, -1);
    zortest::MuiClient client(mui::MuiComms::instance()->socketPath());
    ASSERT_TRUE(client.connected());
    // Sends one command and returns its reply. The client blocks until it is answered, and the
    // answer comes from this thread's select loop, so the client needs a thread of its own. reply
    // is read only after join, when that thread no longer writes it.
    auto ask = [&](const std::string& line) {
      std::atomic<bool> done(false);
      std::string reply;
      std::thread t([&] {
        reply = client.command(line);
        done = true;
      });
      txtest::runUntil([&] {
        mgr.wait(0);
        return done.load();
      });
      t.join();
      return reply;
    };

    Dlg d(0);
    auto* name = mui::MuEdit::create(d.body, "name", "Name");
    auto* kind = mui::MuChoice::create(d.body, "kind", "Kind");
    kind->setItem(1, "one");
    kind->setItem(2, "two");
    // The two fields were added after Dlg had built its body, so the layout is computed again.
    d.dialog->updateLayout();
    Seen seen;
    d.dialog->addObserver(&seen);
    // Commands address an element by the dialog's index and the names on the way down, such as
    // index, "body", "ok".
    std::string n = std::to_string(d.dialog->getIndex());

    EXPECT_EQ(n + " dlg\n", ask("dialogs"));
    EXPECT_EQ("0\n", ask("click " + n + ".body.ok"));  // not shown yet
    EXPECT_EQ("1\n", ask("show " + n + " 1"));
    // The reply tells whether the command did something: showing a dialog that is already up gives
    // 0.
    EXPECT_EQ("0\n", ask("show " + n + " 1"));
    EXPECT_EQ("1\n", ask("click " + n + ".body.ok"));
    d.ok->setEnabled(false);
    EXPECT_EQ("0\n", ask("click " + n + ".body.ok"));
    // Unlike a click on a disabled button, selecting in a hidden choice is accepted.
    kind->setShown(false);
    EXPECT_EQ("1\n", ask("select " + n + ".body.kind 2"));
    EXPECT_EQ(2, kind->getSelected());
    // The text is the whole rest of the line, so the double space and the one at the end must
    // survive.
    EXPECT_EQ("1\n", ask("settext " + n + ".body.name two  words "));
    EXPECT_EQ("two  words ", std::string(name->getText().get()));
    // Of the three clicks only the one on the shown, enabled button left an event, and the
    // observer on the dialog hears its elements too.
    EXPECT_EQ((std::vector<std::string>{"ok:1", "kind:0", "name:0"}), seen.events);
    EXPECT_EQ("1\n", ask("close " + n));
    ASSERT_TRUE(txtest::runUntil([&] { return d.win()->isDone(); }));

    mui::MuiComms::destroy();
    // Taken back before base, whose path was handed over, is destroyed at the end of the body.
    os::setRuntimeBaseDir(nullptr);
  });
}
