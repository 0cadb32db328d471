// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXWParent.h"

#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWPopup.h"
#include "lib2/tx/TXWRoot.h"
#include "lib2/wvw/Colour.h"
#include "lib2/wvw/WText.h"
#include "lib2/wvw/WTooltip.h"
#include "lib2/wvw/Widget.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SecretBytes.h"

#include <X11/keysym.h>

#include <csignal>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using txtest::inChild;
using txtest::runUntil;

namespace {

// Fills itself with one colour and records what reaches it.
struct Recorder : wvw::Widget {
  // Records the buffer's rectangle, which is the area being repainted, not the widget's own. The
  // tests use it to tell a partial repaint from a full one.
  void paint(rfb::FullFramePixelBuffer* pb) override {
    paints.push_back(pb->getRect());
    pb->fillRect(getRect(), pixel(pb, colour));
  }
  rfb::Point getPreferredSize() override { return rfb::Point(); }
  // Like the button handlers below, records first and then passes the event to the base class, so
  // the default handling and its result stay as they are.
  bool keyEvent(unsigned k, bool down, wvw::Widget* w) override {
    seen.push_back(keyName(k) + (down ? " down" : " up"));
    return wvw::Widget::keyEvent(k, down, w);
  }
  bool buttonDown(int b, wvw::Widget* w) override {
    seen.push_back("buttonDown " + std::to_string(b));
    return wvw::Widget::buttonDown(b, w);
  }
  bool buttonUp(int b, wvw::Widget* w) override {
    seen.push_back("buttonUp " + std::to_string(b));
    return wvw::Widget::buttonUp(b, w);
  }
  static std::string keyName(unsigned k) {
    // XKeysymToString returns null for a keysym without a name; the number then stands in for it.
    const char* name = XKeysymToString(k);
    return name ? name : std::to_string(k);
  }
  wvw::Colour colour = wvw::Colour::orange;
  std::vector<rfb::Rect> paints;
  std::vector<std::string> seen;
};

// A mapped 60 x 40 window whose first paint is over and forgotten, so that a test sees just the
// paints it causes itself.
struct Shown {
  Shown() : window(&root) {
    window.setWMProperties("widgets", nullptr);
    window.resize(60, 40);
    window.setVisible(true);
    EXPECT_TRUE(runUntil([this] { return !root.paints.empty(); }));
    root.paints.clear();
  }
  // Runs until every timer has fired.
  void settle() {
    runUntil([] { return plat::TimerManager::current()->msUntilNext() < 0; });
  }
  // The order of these members matters: the timers and the root widget are constructed before the
  // window that uses them, and destroyed after it.
  plat::TimerManager timers;
  Recorder root;
  tx::TXWParent window;
};

const unsigned long orange = 0xc84800, blue = 0x3838c8;

} // namespace

TEST(TXWParent, RepaintRequestsWithinTenMillisecondsArePaintedOnce)
{
  inChild([] {
    Shown s;
    s.root.colour = wvw::Colour::blue;
    s.root.invalidateRegion(rfb::Region(rfb::Rect(0, 0, 10, 10)));
    s.root.invalidateRegion(rfb::Region(rfb::Rect(10, 0, 20, 10)));
    // This one lies inside the union of the first two, so the three requests add up to a single 20
    // x 10 rectangle.
    s.root.invalidateRegion(rfb::Region(rfb::Rect(5, 5, 15, 10)));
    s.settle();
    EXPECT_EQ(s.root.paints, std::vector<rfb::Rect>{rfb::Rect(0, 0, 20, 10)});
    EXPECT_EQ(txtest::pixelAt(s.window.xWindow, 19, 9), blue);
    // The widget fills its whole rectangle with blue, yet the first pixel right of the repainted
    // area keeps the old colour: what lies outside the buffer is not drawn.
    EXPECT_EQ(txtest::pixelAt(s.window.xWindow, 20, 9), orange);
  });
}

TEST(TXWParent, AnUnmappedWindowDrawsNothingUntilItIsExposed)
{
  inChild([] {
    Shown s;
    s.window.setVisible(false);
    s.root.colour = wvw::Colour::blue;
    // The request is made while the window is hidden: it leads to no paint and no image, and the
    // new colour appears once the window is mapped again.
    s.root.invalidate();
    s.settle();
    EXPECT_TRUE(s.root.paints.empty());
    EXPECT_FALSE(s.window.hasImage());
    s.window.setVisible(true);
    // Waits for the last pixel and then checks the first, so both corners show the new colour.
    EXPECT_TRUE(runUntil([&] { return txtest::pixelAt(s.window.xWindow, 59, 39) == blue; }));
    EXPECT_EQ(txtest::pixelAt(s.window.xWindow, 0, 0), blue);
  });
}

TEST(TXWParent, ANewRootOfAShownWindowIsPaintedWhole)
{
  inChild([] {
    Shown s;
    Recorder other;
    other.colour = wvw::Colour::blue;
    s.window.setWidget(&other);
    // The new root takes the window's size within setWidget(), before any event is handled.
    EXPECT_EQ(other.getRect(), rfb::Rect(0, 0, 60, 40));
    EXPECT_TRUE(runUntil([&] { return txtest::pixelAt(s.window.xWindow, 59, 39) == blue; }));
    EXPECT_EQ(s.root.getParent(), nullptr);
    // other is destroyed before s, so the window gets its first root back and is not left with a
    // pointer to a dead widget.
    s.window.setWidget(&s.root);
  });
}

TEST(TXWParent, KeysReachTheWidgetsAsTheyArePressedHere)
{
  inChild([] {
    Shown s;
    txtest::User user;
    user.focus(s.window.xWindow);
    // Zero means that no key of the keyboard map carries this keysym, and the rest of the test
    // would be pointless.
    KeyCode leftTab = user.keycodeFor(XK_ISO_Left_Tab);
    ASSERT_NE(leftTab, 0);
    // Widgets get Tab with Shift rather than ISO_Left_Tab. With no Shift held here, a Shift_L
    // press is made up before the Tab and released again before the Tab's release. The second
    // round holds the real Shift, so nothing is added.
    user.key(leftTab, true);
    user.key(leftTab, false);
    user.keysym(XK_Shift_L, true);
    user.key(leftTab, true);
    user.key(leftTab, false);
    user.keysym(XK_Shift_L, false);
    runUntil([&] { return s.root.seen.size() >= 8; });
    EXPECT_EQ(s.root.seen, (std::vector<std::string>{
      "Shift_L down", "Tab down", "Shift_L up", "Tab up",
      "Shift_L down", "Tab down", "Tab up", "Shift_L up"}));

    // Pressed elsewhere, released here: nothing.
    s.root.seen.clear();
    // The key goes down while the focus is elsewhere, so the window sees its release without a
    // press.
    user.focus(PointerRoot);
    user.keysym(XK_a, true);
    user.focus(s.window.xWindow);
    user.keysym(XK_a, false);
    user.keysym(XK_b, true);
    user.keysym(XK_b, false);
    // Events arrive in order, so once both events of b are here, the release of a has been handled
    // too and would show in the list.
    runUntil([&] { return s.root.seen.size() >= 2; });
    EXPECT_EQ(s.root.seen, (std::vector<std::string>{"b down", "b up"}));
  });
}

TEST(TXWParent, OnlyKeysThatTypeNoCharacterAreLogged)
{
  inChild([] {
    Shown s;
    txtest::User user;
    user.focus(s.window.xWindow);
    zortest::LogCapture log("TXWParent", false, 110);
    // The first three type a character, and logging them would spell out what the user types. F5
    // types none.
    for (unsigned long k : {XK_p, XK_4, XK_KP_1, XK_F5}) {
      user.keysym(k, true);
      user.keysym(k, false);
    }
    runUntil([&] { return s.root.seen.size() >= 8; });
    // Both lines belong to F5, one for its press and one for its release, which leaves none for
    // the other keys.
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.count("keysym 0xffc2"), 2);  // F5
  });
}

TEST(TXWParent, LosingTheFocusReleasesHeldKeysEvenWithInputIgnored)
{
  inChild([] {
    Shown s;
    txtest::User user;
    user.focus(s.window.xWindow);
    user.keysym(XK_Control_L, true);
    user.keysym(XK_x, true);
    runUntil([&] { return s.root.seen.size() >= 2; });
    EXPECT_TRUE(s.window.isKeyPressed(XK_Control_L));
    s.window.ignoreInput(true);
    s.root.seen.clear();
    // Both held keys are released to the widgets although input is ignored. Otherwise they would
    // go on taking Control as held, since its real release goes to another window.
    user.focus(PointerRoot);
    runUntil([&] { return s.root.seen.size() >= 2; });
    EXPECT_EQ(s.root.seen.size(), 2u);
    EXPECT_FALSE(s.window.isKeyPressed(XK_Control_L));

    // Ignored: new keys and clicks go nowhere.
    user.focus(s.window.xWindow);
    user.keysym(XK_y, true);
    user.moveTo(s.window.xWindow, 5, 5);
    user.click(1);
    // Nothing is expected to arrive, so there is no condition to wait for: handle what is queued
    // and see that the count stays at 2.
    txtest::pump();
    EXPECT_EQ(s.root.seen.size(), 2u);
  });
}

TEST(TXWParent, ButtonsAndWheelArriveAsIndexes)
{
  inChild([] {
    Shown s;
    txtest::User user;
    // X numbers buttons from 1 and reports the wheel as buttons 4 and 5. Widgets count from 0, so
    // 1, 4 and 5 arrive as 0, 3 and 4.
    user.moveTo(s.window.xWindow, 10, 10);
    user.click(1);
    user.click(4);
    user.click(5);
    runUntil([&] { return s.root.seen.size() >= 6; });
    EXPECT_EQ(s.root.seen, (std::vector<std::string>{"buttonDown 0", "buttonUp 0", "buttonDown 3",
                                                     "buttonUp 3", "buttonDown 4", "buttonUp 4"}));
  });
}

TEST(TXWParent, ATooltipShowsAfterThePointerRestsHalfASecond)
{
  inChild([] {
    Shown s;
    s.root.setTooltip("a^b");
    txtest::User user;
    tx::TXWRoot* screen = tx::TXWRoot::instance();
    wvw::WTooltip* tip = s.window.getTooltip();
    user.moveTo(s.window.xWindow, 10, 12);
    // The tooltip gets its position when the pointer moves, well before it shows, so a changed
    // position marks the start of the wait.
    EXPECT_TRUE(runUntil([&] { return tip->getPosition() != rfb::Point(); }));
    int64_t moved = plat::monotonicTime();
    EXPECT_TRUE(runUntil([&] { return screen->popupOf(tip) != nullptr; }));
    // The clock is read a little after the move was handled, hence 450 ms and not the full 500.
    EXPECT_GE(plat::monotonicTime() - moved, 450 * plat::ticksPerMs);
    // The pointer is at 10, 12 and the tooltip goes 2 pixels right of it and 16 below, which gives
    // 12, 28.
    EXPECT_EQ(tip->getPosition(), s.window.rootPosition() + rfb::Point(12, 28));
    // A caret in the tooltip is doubled in the label's text.
    EXPECT_STREQ(tip->getLabel()->getText(), "a^^b");
    // With no timer pending, no delayed repaint is outstanding when the screenshot is taken.
    EXPECT_TRUE(runUntil([&] { return plat::TimerManager::current()->msUntilNext() < 0; }));
    txtest::saveScreenshot(screen->popupOf(tip)->xWindow, "tooltip");

    // A move of a single pixel is enough to hide it.
    user.moveTo(s.window.xWindow, 11, 12);
    EXPECT_TRUE(runUntil([&] { return screen->popupOf(tip) == nullptr; }));

    // Input ignored from now on: the tooltip showing goes at once.
    user.moveTo(s.window.xWindow, 10, 12);
    EXPECT_TRUE(runUntil([&] { return screen->popupOf(tip) != nullptr; }));
    s.window.ignoreInput(true);
    // Checked without running the event loop: ignoreInput() itself must take the tooltip down.
    EXPECT_EQ(nullptr, screen->popupOf(tip));
  });
}

// A password pasted into a hidden edit leaves no copy behind in this
// process once the edit is cleared: not in the toolkit's selection code,
// not in what the display connection received. The owner is another
// process, whose buffers do not count.
TEST(TXWParent, APastedPasswordLeavesNoCopyBehind)
{
  zortest::SecretBytes secret(40, zortest::SecretBytes::Letters);
  const struct Case {
    const char* name;
    bool utf8, valid;
  } cases[] = {
    {"UTF8_STRING", true, true},
    {"STRING", false, true},
    // Refused by the edit: nothing is inserted.
    {"invalid UTF8_STRING", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a process of its own, so that traces of one paste cannot be found in the
    // next.
    inChild([&] {
      // The owner writes a byte once it holds the clipboard. Pasting before that would find no
      // owner.
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      pid_t owner = fork();
      ASSERT_GE(owner, 0);
      if (owner == 0) {
        // Its own connection only: the toolkit's is this process's parent's.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        txtest::Peer peer;
        // The byte 0xff occurs in no valid UTF-8 text, so it makes the whole text invalid.
        std::string text = std::string(secret.c_str()) + (c.valid ? "" : "\xff");
        txtest::SelectionOwner clipboard(peer, peer.atom("CLIPBOARD"), text, c.utf8);
        if (write(ready[1], "r", 1) != 1)
          _exit(1);
        for (;;) {
          pollfd fd{ConnectionNumber(peer.display), POLLIN, 0};
          // Xlib may already have read events into its own queue, where poll() cannot see them.
          // The timeout has them served within about 100 ms anyway.
          poll(&fd, 1, 100);
          clipboard.serve();
        }
      }
      char go;
      ASSERT_EQ(read(ready[0], &go, 1), 1);
      {
        // The block ends before the search below, so the edit, the window and the timers are
        // destroyed by then.
        plat::TimerManager timers;
        wvw::WText field(100, "", false);
        field.password = true;
        tx::TXWParent window(&field);
        window.resize(120, 30);
        window.setVisible(true);
        ASSERT_TRUE(runUntil([&] { return field.getParent() != nullptr; }));
        field.paste(&field);
        EXPECT_STREQ(c.valid ? secret.c_str() : "", field.getText());
        field.setText("");
      }
      EXPECT_FALSE(secret.foundElsewhere(8));
      // The owner loops forever, so it has to be killed; waitpid() then collects it.
      kill(owner, SIGKILL);
      waitpid(owner, nullptr, 0);
    });
  }
}
