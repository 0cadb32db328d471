// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXWindow.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/tx/TXClipboardWindow.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindowIcon.h"
#include "tests/lib2/qnutil/TestImages.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <X11/Xatom.h>

#include <string>
#include <vector>

using txtest::inChild;
using txtest::pump;

namespace {

// Counts what a window is told.
class CountingWindow : public TXWindow {
public:
  // Counts the two notifications separately, since a move alone need not be a resize.
  CountingWindow(int w, int h, TXWindow* parent = nullptr) : TXWindow(w, h, parent) {}
  void resizeNotify() override { resizes++; }
  void configureNotify() override { configures++; }
  int resizes = 0, configures = 0;
};

// Input and client messages a window's handler sees.
struct EventLog : TXEventHandler {
  // Other event types, such as Expose, are left out, so that the tests can compare the list
  // exactly.
  void handleEvent(TXWindow*, XEvent* event) override {
    if (event->type == KeyPress || event->type == MotionNotify || event->type == ClientMessage)
      types.push_back(event->type);
  }
  std::vector<int> types;
};

struct DeleteCounter : TXDeleteWindowCallback {
  void deleteWindow(TXWindow*) override { calls++; }
  int calls = 0;
};

// With an event mask of 0 the X server sends the event to the client that created the window,
// which is this program. It therefore comes in through the connection and takes the usual way to
// the handlers, once pump() runs.
void sendTo(TXWindow& w, XEvent event)
{
  event.xany.window = w.xWindow;
  XSendEvent(toolkitDisplay, w.xWindow, False, 0, &event);
}

XEvent keyPress()
{
  XEvent e{};
  e.xkey.type = KeyPress;
  return e;
}

// The state holds the buttons that are down: Button1Mask makes the motion a drag, 0 a plain move.
XEvent motion(unsigned int state)
{
  XEvent e{};
  e.xmotion.type = MotionNotify;
  e.xmotion.state = state;
  return e;
}

// This is how a window manager asks a window to close: a WM_PROTOCOLS message in 32-bit format
// whose first item names the protocol.
XEvent deleteMessage()
{
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.message_type = atomWmProtocols();
  e.xclient.format = 32;
  e.xclient.data.l[0] = atomWmDeleteWindow();
  return e;
}

// X refuses a grab on a window that is not viewable, so the server must have handled the map
// request before a test goes on to grab.
void mapAndWait(TXWindow& w)
{
  w.map();
  XSync(toolkitDisplay, False);
}

} // namespace

TEST(TXWindow, TitleIsLatin1InWmNameAndUtf8InNetWmName)
{
  inChild([] {
    TXWindow window(100, 50);
    // The text is a, an en dash, b and an accented e. Latin-1 has no en dash, so WM_NAME gets a
    // question mark there, while the e becomes the single byte E9. The literal is split because b
    // is a hex digit and would be read as part of the escape before it.
    window.setWMProperties("a\xE2\x80\x93" "b\xC3\xA9", nullptr);
    txtest::Peer peer;
    Atom type;
    EXPECT_EQ(peer.property(window.xWindow, XA_WM_NAME), "a?b\xE9");
    EXPECT_EQ(peer.property(window.xWindow, XA_WM_ICON_NAME), "a?b\xE9");
    EXPECT_EQ(peer.property(window.xWindow, atomNetWmName(), &type), "a\xE2\x80\x93" "b\xC3\xA9");
    EXPECT_EQ(type, atomUtf8String());
    EXPECT_EQ(peer.property(window.xWindow, atomNetWmIconName()), "a\xE2\x80\x93" "b\xC3\xA9");

    XClassHint hint;
    ASSERT_TRUE(XGetClassHint(toolkitDisplay, window.xWindow, &hint));
    EXPECT_STREQ(hint.res_class, "zor-zorviewer");
    XFree(hint.res_name);
    XFree(hint.res_class);
    Atom* protocols = nullptr;
    int count = 0;
    // The window announces one protocol although no delete callback was given.
    ASSERT_TRUE(XGetWMProtocols(toolkitDisplay, window.xWindow, &protocols, &count));
    EXPECT_EQ(count, 1);
    XFree(protocols);
    uint32_t pid = 0;
    EXPECT_TRUE(getCardinalProperty(window.xWindow, atomNetWmPid(), XA_CARDINAL, &pid));
    EXPECT_EQ(pid, static_cast<uint32_t>(getpid()));
  });
}

TEST(TXWindow, CentreOnScreenAndSizeHints)
{
  inChild([] {
    TXWindow window(200, 100);
    window.centreOnScreen();
    XSync(toolkitDisplay, False);
    // On a 1024 x 768 screen exact centring would give 412, 334. The expected position is 5 pixels
    // further left and 15 further up, as if the window were 10 pixels wider and 30 higher.
    EXPECT_EQ(window.rootPosition(), rfb::Point(407, 319));
    EXPECT_EQ(window.sizeHints.x, 407);
    // USPosition tells the window manager that the position was chosen by the user and is to be
    // kept.
    EXPECT_TRUE(window.sizeHints.flags & USPosition);

    window.setMinSize(50, 100);
    EXPECT_TRUE(window.sizeHints.flags & PMinSize);
    // One dimension of 0 drops the minimum size as a whole, even though the other is given.
    window.setMinSize(0, 100);
    EXPECT_FALSE(window.sizeHints.flags & PMinSize);

    // The size and position in the string take precedence over the rectangle.
    window.setGeometry("300x200+10+20", rfb::Rect(0, 0, 640, 480));
    XSync(toolkitDisplay, False);
    EXPECT_EQ(window.width, 300);
    EXPECT_EQ(window.rootPosition(), rfb::Point(10, 20));
    window.setGeometry("", rfb::Rect(5, 6, 105, 56));
    XSync(toolkitDisplay, False);
    EXPECT_EQ(window.width, 100);
    // The rectangle is given by its corners: 105 - 5 = 100 wide and 56 - 6 = 50 high.
    EXPECT_EQ(window.height, 50);
    EXPECT_EQ(window.rootPosition(), rfb::Point(5, 6));
  });
}

TEST(TXWindow, ConfigureBurstGivesOneNotification)
{
  inChild([] {
    CountingWindow window(100, 100);
    // Without this mask the server would not report the size changes below to the window.
    window.addEventMask(StructureNotifyMask);
    // The resizes go straight to Xlib, past TXWindow::resize(), so the window learns of them from
    // ConfigureNotify events alone. All three are requested before any is handled, and the last
    // one counts: 100 + 3 by 100 + 6.
    for (int i = 1; i <= 3; i++)
      XResizeWindow(toolkitDisplay, window.xWindow, 100 + i, 100 + 2 * i);
    pump();
    EXPECT_EQ(window.configures, 1);
    EXPECT_EQ(window.resizes, 1);
    EXPECT_EQ(window.width, 103);
    EXPECT_EQ(window.height, 106);
  });
}

TEST(TXWindow, ResizeClampsSkipsSameSizeAndKeepsFixed)
{
  inChild([] {
    CountingWindow window(100, 100);
    // X rejects a window of width or height 0 with an error, so both are raised to 1.
    window.resize(0, 0);
    EXPECT_EQ(window.width, 1);
    EXPECT_EQ(window.height, 1);
    EXPECT_EQ(window.resizes, 1);
    // The size is the same as before, so there is no second notification.
    window.resize(1, 1);
    EXPECT_EQ(window.resizes, 1);

    // A fixed size binds the user, not the program: resize() still works, and the minimum and
    // maximum hints move along with it.
    window.setFixedSize(true);
    window.resize(60, 40);
    EXPECT_TRUE(window.fixedSize);
    EXPECT_EQ(window.sizeHints.min_width, 60);
    EXPECT_EQ(window.sizeHints.max_height, 40);
    XWindowAttributes attrs;
    XGetWindowAttributes(toolkitDisplay, window.xWindow, &attrs);
    EXPECT_EQ(attrs.width, 60);
  });
}

TEST(TXWindow, ModalWindowFiltersInputOfOtherWindows)
{
  inChild([] {
    TXWindow dialog(50, 50), other(50, 50);
    EventLog log;
    DeleteCounter deleter;
    other.setEventHandler(&log);
    // The dialog is registered as modal without being mapped; the filtering depends on the list,
    // not on what is on the screen.
    addModalWindow(&dialog);

    sendTo(other, keyPress());
    sendTo(other, motion(Button1Mask));
    sendTo(other, motion(0));
    sendTo(other, deleteMessage());
    pump();
    // The key press, the drag and the delete request are dropped. Only the motion without a button
    // gets through.
    EXPECT_EQ(log.types, (std::vector<int>{MotionNotify}));

    // A window that holds the keyboard grab lets key events through.
    mapAndWait(other);
    log.types.clear();
    ASSERT_TRUE(other.grabKeyboard(true));
    sendTo(other, keyPress());
    pump();
    EXPECT_EQ(log.types, (std::vector<int>{KeyPress}));
    other.grabKeyboard(false);

    // Without a modal window, a delete request without callback reaches
    // the handler; with a callback it ends there.
    dialog.unmap();
    EXPECT_TRUE(modalWindows.empty());
    log.types.clear();
    sendTo(other, deleteMessage());
    pump();
    EXPECT_EQ(log.types, (std::vector<int>{ClientMessage}));
    other.setWMProperties("other", &deleter);
    log.types.clear();
    sendTo(other, deleteMessage());
    pump();
    EXPECT_EQ(deleter.calls, 1);
    EXPECT_TRUE(log.types.empty());
  });
}

TEST(TXWindow, GrabsHaveOneOwnerAndDieWithTheirWindow)
{
  inChild([] {
    TXWindow a(20, 20), b(20, 20);
    mapAndWait(a);
    mapAndWait(b);
    EXPECT_TRUE(a.grabPointer(true));
    // A second request fails even for the window that already holds the grab.
    EXPECT_FALSE(a.grabPointer(true));
    EXPECT_FALSE(b.grabPointer(true));
    // A window that does not hold the grab cannot release it: the call fails and a keeps the
    // pointer.
    EXPECT_FALSE(b.grabPointer(false));
    EXPECT_EQ(pointerGrabWindow, &a);
    EXPECT_TRUE(a.grabPointer(false));
    EXPECT_EQ(pointerGrabWindow, nullptr);

    {
      TXWindow holder(20, 20);
      mapAndWait(holder);
      // grabInput() takes the pointer and the keyboard together, so both have to be given back
      // when the holder is destroyed.
      ASSERT_TRUE(holder.grabInput(true));
      EXPECT_EQ(keyboardGrabWindow, &holder);
    }
    // The destroyed holder released both grabs.
    EXPECT_EQ(pointerGrabWindow, nullptr);
    EXPECT_EQ(keyboardGrabWindow, nullptr);
    // Had either grab been left behind, b could not take both now.
    EXPECT_TRUE(b.grabInput(true));
    EXPECT_TRUE(b.grabInput(false));
  });
}

namespace {

// The _NET_WM_ICON items of a top-level window given its properties now.
std::vector<uint32_t> iconOfNewWindow()
{
  // The icon is written along with the other properties, so each call needs a new window to see
  // the current default.
  TXWindow window(10, 10);
  window.setWMProperties("icon", nullptr);
  std::string bytes = txtest::Peer().property(window.xWindow, atomNetWmIcon());
  // Xlib hands out 32-bit items as longs.
  const long* items = reinterpret_cast<const long*>(bytes.data());
  std::vector<uint32_t> out;
  // A long may have 64 bits, with the item in the lower 32; the cast drops the rest.
  for (size_t i = 0; i < bytes.size() / sizeof(long); i++) out.push_back(static_cast<uint32_t>(items[i]));
  return out;
}

} // namespace

TEST(TXWindow, DefaultIconNeedsBothSizes)
{
  inChild([] {
    rfb::ManagedPixelBuffer small(rfb::PixelFormat::rgb888(), rfb::Point(16, 16));
    rfb::ManagedPixelBuffer large(rfb::PixelFormat::rgb888(), rfb::Point(48, 48));
    small.fillRect(small.getRect(), 0x123456);
    large.fillRect(large.getRect(), 0);
    {
      // With one of the two sizes missing, no icon property is set at all, not even for the size
      // that is there.
      TXWindowIcon onlySmall(&small, nullptr);
      EXPECT_TRUE(iconOfNewWindow().empty());
    }
    TXWindowIcon icon(&small, &large);
    std::vector<uint32_t> items = iconOfNewWindow();
    // Each image takes its width, its height and one item per pixel: 2 + 16 x 16 = 258 for the
    // small one and 2 + 48 x 48 = 2306 for the large one, 2564 together. The large one therefore
    // starts at item 258.
    ASSERT_EQ(items.size(), 2564u);
    EXPECT_EQ(items[0], 16u);
    // Pixels are stored as alpha, red, green and blue. The buffer has no alpha, so FF is added to
    // make them opaque.
    EXPECT_EQ(items[2], 0xFF123456u);
    EXPECT_EQ(items[258], 48u);
    // Black must come out opaque as well, not as an item of 0, which would be transparent.
    EXPECT_EQ(items[260], 0xFF000000u);
  });
}

TEST(TXWindow, DefaultIconFromAnImageName)
{
  inChild([] {
    // A name stands for two images, found by adding 16x16.png and 48x48.png to it. txsmall has
    // just the first, so it gives no icon.
    qnutiltest::registerPng("txicon16x16.png", 16, 16, {0x10, 0x20, 0x30, 255});
    qnutiltest::registerPng("txicon48x48.png", 48, 48, {0x40, 0x50, 0x60, 255});
    qnutiltest::registerPng("txsmall16x16.png", 16, 16);
    {
      TXWindowIcon onlySmall("txsmall");
      EXPECT_TRUE(iconOfNewWindow().empty());
    }
    TXWindowIcon icon("txicon");
    std::vector<uint32_t> items = iconOfNewWindow();
    ASSERT_EQ(items.size(), 2564u);
    EXPECT_EQ(items[0], 16u);
    EXPECT_EQ(items[1], 16u);
    EXPECT_EQ(items[2], 0xFF102030u);
    EXPECT_EQ(items[258], 48u);
    EXPECT_EQ(items[259], 48u);
    // The last item is the last pixel of the large image, so the images are present in full.
    EXPECT_EQ(items[2563], 0xFF405060u);
  });
}

TEST(TXWindow, SelectionRequestsAreAnsweredFromOwnedText)
{
  inChild([] {
    TXWindow window(10, 10);
    window.setClipboardText("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93");
    txtest::Peer peer;
    Atom property = peer.atom("_ZOR_TEST");
    Atom utf8 = peer.atom("UTF8_STRING");
    // The first two members form the request, the rest the expected answer. A replyProperty of
    // None means that the request is refused.
    struct Case {
      Atom target, property;
      Atom replyProperty, type;
      std::string bytes;
    };
    // Xlib passes 32-bit items as longs, so the expected bytes are those of an array of unsigned
    // long, in the order in which the targets are listed.
    unsigned long atoms[3] = {atomTimestamp(), atomUtf8String(), XA_STRING};
    // ownedSelections keeps the time at which each selection was acquired; a TIMESTAMP request
    // must return exactly that.
    unsigned long time = window.ownedSelections[atomClipboard()];
    const Case cases[] = {
      {atomTargets(), property, property, XA_ATOM, std::string(reinterpret_cast<char*>(atoms), sizeof(atoms))},
      {atomTimestamp(), property, property, XA_INTEGER, std::string(reinterpret_cast<char*>(&time), sizeof(time))},
      {XA_STRING, property, property, XA_STRING, "Gr\xFC\xDF" "e ?"},
      // An obsolete client's request without property uses the target's name.
      {utf8, None, utf8, utf8, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93"},
      {peer.atom("text/plain"), property, None, None, ""},
    };
    for (const Case& c : cases) {
      // Removes what an earlier case left in the same property, so that an old answer cannot pass
      // for a new one.
      XDeleteProperty(peer.display, peer.window, c.replyProperty ? c.replyProperty : property);
      XConvertSelection(peer.display, atomClipboard(), c.target, c.property, peer.window,
                        CurrentTime);
      // The request has to reach the server through the peer's connection before pump() looks for
      // it on the toolkit's.
      XSync(peer.display, False);
      txtest::pump();
      XSelectionEvent notify;
      ASSERT_TRUE(peer.selectionNotify(&notify)) << atomName(c.target);
      EXPECT_EQ(notify.property, c.replyProperty) << atomName(c.target);
      // A refused request delivers no data, so there is no property to read.
      if (!c.replyProperty)
        continue;
      Atom type;
      EXPECT_EQ(peer.property(peer.window, c.replyProperty, &type), c.bytes) << atomName(c.target);
      EXPECT_EQ(type, c.type);
    }

    // Not owning the selection any more: property None.
    XSetSelectionOwner(peer.display, atomClipboard(), peer.window, CurrentTime);
    XSync(peer.display, False);
    txtest::pump();
    EXPECT_TRUE(window.ownedSelections.empty());
  });
}

TEST(TXWindow, ClipboardOfAnotherOwnWindowIsReadAtOnce)
{
  inChild([] {
    plat::TimerManager timers;
    TXWindow owner(10, 10), reader(10, 10);
    owner.setClipboardText("mine \xC3\xA9");
    EXPECT_STREQ(owner.getClipboardText(), "mine \xC3\xA9");
    // No events are pumped between setting and reading: the text comes from the owning window in
    // the same process, without waiting for an answer through the server.
    plat::String text = reader.getClipboardText();
    // A null string would mean that no text was obtained, which differs from an empty one.
    ASSERT_FALSE(text.isNull());
    EXPECT_STREQ(text, "mine \xC3\xA9");

    // The hidden clipboard window publishing the server's text is served
    // the same way.
    struct : TXClipboardWindow::Callback {
      bool usePrimary() override { return false; }
      void cutTextChanged(int, const char*) override {}
    } callback;
    TXClipboardWindow clipboard(&callback);
    // The length is passed separately: server has 6 characters.
    clipboard.setSelectionText(6, "server");
    text = reader.getClipboardText();
    ASSERT_FALSE(text.isNull());
    EXPECT_STREQ(text, "server");
  });
}
