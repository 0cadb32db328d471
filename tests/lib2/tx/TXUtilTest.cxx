// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXUtil.h"

#include "lib1/io/FdHandler.h"
#include "lib1/io/FdSelectManager.h"
#include "lib2/tx/TXWindow.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/LogCapture.h"

#include <X11/Xatom.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using txtest::inChild;
using txtest::pump;
using zortest::LogCapture;

namespace {

struct Recorder : TXEventHandler {
  Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void handleEvent(TXWindow* window, XEvent* event) override {
    // Mapping, exposure and focus events come at times the tests don't control, so they are kept
    // out of the log.
    if (event->type != ClientMessage && event->type != PropertyNotify)
      return;
    // The window is null when the event's X window has no TXWindow, as with the root or a window
    // made directly through Xlib.
    log.push_back(name + (window ? ":window" : ":null"));
    // This changes the registry while the dispatcher is going through it, which the dispatcher has
    // to survive.
    if (removeRoot)
      registerRootEventHandler(removeRoot, false, 0);
  }
  std::vector<std::string>& log;
  std::string name;
  TXEventHandler* removeRoot = nullptr;
};

// With an event mask of 0 the server sends the event to the client that created the window. Events
// for the foreign windows therefore come back to this connection too.
void sendClient(Window w)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XA_STRING;
  event.xclient.format = 32;
  XSendEvent(toolkitDisplay, w, False, 0, &event);
}

} // namespace

TEST(TXUtil, OpenDisplayRetriesThenThrowsAndOpensOnce)
{
  std::string good = txtest::sharedDisplay();
  inChild(good, [good] {
    // Cleared first, so that the value found after the failure must have been set by openDisplay
    // itself.
    unsetenv("XAUTHLOCALHOSTNAME");
    try {
      openDisplay(":7654");
      ADD_FAILURE() << "no exception";
    } catch (plat::Exception& e) {
      EXPECT_STREQ(e.str(), "unable to open display \":7654\"");
    }
    // A failed open must leave the pointer null, or the next call would take the display for open.
    EXPECT_EQ(toolkitDisplay, nullptr);
    ASSERT_NE(getenv("XAUTHLOCALHOSTNAME"), nullptr);
    EXPECT_STREQ(getenv("XAUTHLOCALHOSTNAME"), "localhost");

    openDisplay(good.c_str());
    Display* first = toolkitDisplay;
    ASSERT_NE(first, nullptr);
    // Once a display is open the name no longer matters: neither an unreachable nor an empty one
    // may throw or replace the connection.
    openDisplay(":7654");
    openDisplay("");
    EXPECT_EQ(toolkitDisplay, first);
    EXPECT_EQ(std::string(getenv("DISPLAY")), good);
    // The name starts with a colon, and atoi stops at the first character after the number, so a
    // screen suffix would do no harm.
    EXPECT_EQ(displayNumber(), atoi(good.c_str() + 1));
    EXPECT_NE(bgPixel, fgPixel);
  }, false);
}

TEST(TXUtil, DispatchReachesWindowThenGlobalThenRootHandlers)
{
  inChild([] {
    std::vector<std::string> log;
    Recorder global(log, "global");
    // Array elements have ascending addresses, which puts rootA before rootB in a registry ordered
    // by pointer.
    Recorder roots[2] = {{log, "rootA"}, {log, "rootB"}};
    registerEventHandler(&global, true);
    // The registry is ordered by identity: the first handler runs first
    // and takes the second out of this very dispatch.
    roots[0].removeRoot = &roots[1];
    registerRootEventHandler(&roots[0], true, PropertyChangeMask);
    registerRootEventHandler(&roots[1], true, PropertyChangeMask);

    TXWindow window(10, 10);
    Recorder own(log, "own");
    window.setEventHandler(&own);
    // Made without a TXWindow, so only handlers that take events of unknown windows can see what
    // is sent to it.
    Window foreign = XCreateSimpleWindow(toolkitDisplay, DefaultRootWindow(toolkitDisplay), 0, 0,
                                         1, 1, 0, 0, 0);
    sendClient(window.xWindow);
    sendClient(foreign);
    pump();
    // The root handlers stay silent, as neither event was on the root window.
    EXPECT_EQ(log, (std::vector<std::string>{"own:window", "global:window", "global:null"}));

    log.clear();
    txtest::Peer peer;
    // XStoreBytes changes a property of the root window, so this client gets a PropertyNotify
    // there. The global handler comes first, then rootA, which removes rootB before its turn.
    XStoreBytes(peer.display, "cut", 3);
    XSync(peer.display, False);
    pump();
    EXPECT_EQ(log, (std::vector<std::string>{"global:null", "rootA:null"}));
    EXPECT_NE(cutBufferTime, 0u);

    registerEventHandler(&global, false);
    log.clear();
    sendClient(foreign);
    pump();
    EXPECT_TRUE(log.empty());
  });
}

TEST(TXUtil, FocusOutOfAnyWindowClearsApplicationFocus)
{
  inChild([] {
    Window foreign = XCreateSimpleWindow(toolkitDisplay, DefaultRootWindow(toolkitDisplay), 0, 0,
                                         1, 1, 0, 0, 0);
    TXWindow window(10, 10);
    // The events are synthetic: the server's real input focus does not move, and only the
    // toolkit's own record of it is tested.
    auto send = [](Window w, int type) {
      XEvent event{};
      event.xfocus.type = type;
      event.xfocus.window = w;
      event.xfocus.mode = NotifyNormal;
      XSendEvent(toolkitDisplay, w, False, 0, &event);
    };
    EXPECT_FALSE(appHasFocus());
    send(window.xWindow, FocusIn);
    pump();
    EXPECT_TRUE(appHasFocus());
    EXPECT_TRUE(window.focused);
    // The FocusOut names a window the toolkit has no object for, and must still clear the
    // application's focus.
    send(foreign, FocusOut);
    pump();
    EXPECT_FALSE(appHasFocus());
  });
}

TEST(TXUtil, ErrorCatcherRecordsAndLogsOnce)
{
  inChild([] {
    LogCapture capture("TXUtil", true);
    {
      // The second argument is the level the error is logged at, seen below as the prefix "20 ";
      // the inner catcher uses the default, 30.
      XErrorCatcher outer(true, 20);
      {
        XErrorCatcher inner(true);
        XMapWindow(toolkitDisplay, 0x7fffff0);
        // X errors arrive asynchronously. The sync brings this one in while the inner catcher is
        // in place and before its fields are read.
        XSync(toolkitDisplay, False);
        EXPECT_EQ(inner.error, BadWindow);
        EXPECT_NE(std::string(inner.errorText), "");
      }
      // An error belongs to the innermost catcher alone, so the outer one has seen nothing yet.
      EXPECT_EQ(outer.error, 0);
      // No sync follows, so the second log line depends on the outer catcher fetching outstanding
      // errors when its scope ends.
      XUnmapWindow(toolkitDisplay, 0x7fffff0);
    }
    ASSERT_EQ(capture.count("Caught X error 3: "), 2);
    EXPECT_EQ(capture.lines()[0].substr(0, 3), "30 ");
    EXPECT_EQ(capture.lines()[1].substr(0, 3), "20 ");
  });
}

TEST(TXUtil, ServerTimeAndProperties)
{
  inChild([] {
    Time first = getServerTime();
    Time second = getServerTime();
    EXPECT_NE(first, 0u);
    EXPECT_GE(second, first);

    EXPECT_EQ(std::string(atomName(atomNetWmStateFullscreen())), "_NET_WM_STATE_FULLSCREEN");
    EXPECT_EQ(atomName(atomClipboard()), atomName(atomClipboard()));

    TXWindow window(5, 5);
    uint32_t value = 0;
    EXPECT_FALSE(getCardinalProperty(window.xWindow, atomNetWmPid(), XA_CARDINAL, &value));
    // For format 32 Xlib reads an array of longs, even where long has 64 bits. A uint32_t here
    // would make it read past the variable.
    unsigned long pid = 4242;
    XChangeProperty(toolkitDisplay, window.xWindow, atomNetWmPid(), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    EXPECT_TRUE(getCardinalProperty(window.xWindow, atomNetWmPid(), XA_CARDINAL, &value));
    EXPECT_EQ(value, 4242u);
    // The property exists but has type CARDINAL, and asking for another type must fail instead of
    // handing over the bits.
    EXPECT_FALSE(getCardinalProperty(window.xWindow, atomNetWmPid(), XA_ATOM, &value));

    window.setName("findme");
    EXPECT_EQ(findWindowByName(DefaultRootWindow(toolkitDisplay), "findme"), window.xWindow);
    EXPECT_EQ(findWindowByName(DefaultRootWindow(toolkitDisplay), "nobody"), 0u);
  });
}

// A property is read whole up to the limit or not at all: a larger one is
// never handed on cut short, and is deleted all the same when asked.
TEST(TXUtil, WindowPropertyIsReadWholeOrNotAtAll)
{
  inChild([] {
    TXWindow window(5, 5);
    Atom name = XInternAtom(toolkitDisplay, "_ZOR_TEST", False);
    struct Case {
      size_t size, limit;
      bool fits;
    };
    // XGetWindowProperty counts its length in units of 4 bytes, so a limit of 10 rounds up to 12
    // and 11 bytes would still arrive whole. That case needs a check of the exact size, while 14
    // bytes go past the rounded length as well. An empty property counts as valid.
    const Case cases[] = {
      {0, 10, true}, {10, 10, true}, {11, 10, false}, {14, 10, false},
      // Past the 256 KiB that one read used to return.
      {300000, 300000, true}, {300001, 300000, false},
      {300000, WindowProperty::defaultLimit, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
      std::string bytes;
      // The pattern repeats every 26 bytes, which no power of two is a multiple of, so a block
      // lost or read twice at such a size would show.
      for (size_t i = 0; i < c.size; i++)
        bytes += static_cast<char>('a' + i % 26);
      XChangeProperty(toolkitDisplay, window.xWindow, name, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
      {
        // The fourth argument asks for the property to be deleted, which must also happen when it
        // is too large.
        WindowProperty p(window.xWindow, name, AnyPropertyType, true, c.limit);
        EXPECT_EQ(p.valid, c.fits);
        EXPECT_EQ(p.tooLarge, !c.fits);
        if (c.fits) {
          // Even an empty property gives a non-null pointer, since a zero byte follows the data.
          // Text can thus be used as a C string, though the count stays the true length.
          ASSERT_NE(p.data, nullptr);
          EXPECT_EQ(std::string(reinterpret_cast<char*>(p.data), p.items), bytes);
          EXPECT_EQ(p.data[p.items], 0);
        } else {
          EXPECT_EQ(p.data, nullptr);
        }
      }
      // XGetWindowProperty reports a missing property with the type None. Reading it is no
      // failure, so valid stays true, and the type shows that the deletion took place.
      WindowProperty after(window.xWindow, name, AnyPropertyType, false);
      EXPECT_TRUE(after.valid);
      EXPECT_EQ(after.type, static_cast<Atom>(None));
    }

    // Items of format 32 as Xlib gives them; another type is neither read
    // nor deleted.
    unsigned long items[3] = {1, 0x80000000ul, 0xFFFFFFFFul};
    XChangeProperty(toolkitDisplay, window.xWindow, name, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(items), 3);
    {
      // Deletion is requested here with the wrong type. The actual type is reported and the
      // property stays, or the read below would find nothing.
      WindowProperty other(window.xWindow, name, XA_ATOM, true);
      EXPECT_FALSE(other.valid);
      EXPECT_EQ(other.type, XA_CARDINAL);
    }
    WindowProperty p(window.xWindow, name, XA_CARDINAL, true);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.format, 32);
    ASSERT_EQ(p.items, 3u);
    EXPECT_EQ(std::vector<unsigned long>(reinterpret_cast<unsigned long*>(p.data),
                                         reinterpret_cast<unsigned long*>(p.data) + 3),
              std::vector<unsigned long>(items, items + 3));
  });
}

TEST(TXUtil, FullColormapGivesNearestSharedColours)
{
  zortest::Xvfb::Options options;
  options.width = 320;
  options.height = 200;
  options.depth = 8;
  zortest::Xvfb xvfb(options);
  inChild(xvfb.display(), [] {
    // Another client takes every free cell for writing.
    txtest::Peer peer;
    Colormap cmap = DefaultColormap(peer.display, DefaultScreen(peer.display));
    unsigned long planes[1], pixel;
    // Each call takes one writable cell until the server has none left. Such cells belong to the
    // peer and are freed when it disconnects, so it has to live until the end of the test.
    while (XAllocColorCells(peer.display, cmap, False, planes, 0, &pixel, 1)) {}
    XSync(peer.display, False);

    XColor colours[2];
    colours[0].red = 0xFFFF;
    colours[0].green = 0x2000;
    colours[0].blue = 0x9000;
    colours[1].red = colours[1].green = colours[1].blue = 0xEEEE;
    for (XColor& c : colours)
      c.flags = DoRed | DoGreen | DoBlue;
    // With no cell free, each colour must settle for the nearest one that can be shared, without
    // reporting a failure.
    allocColours(colours, 2);
    // The server's preset cells form a cube of four levels per primary.
    XColor chosen;
    chosen.pixel = colours[0].pixel;
    XQueryColors(toolkitDisplay, toolkitColormap, &chosen, 1);
    // The levels are 0, 0x5555, 0xAAAA and 0xFFFF. Green 0x2000 is nearer to 0 than to 0x5555, and
    // blue 0x9000 is nearer to 0xAAAA than to 0x5555.
    EXPECT_EQ(chosen.red, 0xFFFF);
    EXPECT_EQ(chosen.green, 0);
    EXPECT_EQ(chosen.blue, 0xAAAA);
    EXPECT_EQ(colours[1].pixel, lightPixel);
  });
}

TEST(TXUtil, XInputEndsTheDispatcherWaitAndIsDrainedAtOnce)
{
  inChild([] {
    // What the application loop does with the X connection.
    struct XReader : io::FdHandler {
      XReader() : io::FdHandler(ConnectionNumber(toolkitDisplay)) {}
      void processReadable() override { handleXEvents(); }
    } reader;
    io::FdSelectManager dispatcher;
    dispatcher.registerHandler(&reader, true);
    dispatcher.setInterest(&reader, true, false, false, false, false);

    std::vector<std::string> log;
    Recorder handler(log, "handler");
    TXWindow window(10, 10);
    window.setEventHandler(&handler);
    // Events left from making the window are handled first, so that the wait of 0 proves the
    // connection quiet before the peer sends.
    handleXEvents();
    EXPECT_FALSE(dispatcher.wait(0));

    txtest::Peer peer;
    // The three events can reach Xlib's queue in a single read, after which the socket is silent.
    // One call of processReadable must therefore handle them all, or the rest would lie there
    // until new input came.
    for (int i = 0; i < 3; i++) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window.xWindow;
      event.xclient.format = 32;
      XSendEvent(peer.display, window.xWindow, False, NoEventMask, &event);
    }
    XSync(peer.display, False);
    EXPECT_TRUE(dispatcher.wait(5000));
    EXPECT_EQ(log.size(), 3u);
    // Nothing may be left to read, or the dispatcher would wake again without any new event.
    EXPECT_FALSE(dispatcher.wait(0));
    dispatcher.registerHandler(&reader, false);
  });
}

// Windows still being made when the display dies (start-up, a dialog
// opening): their properties, larger than Xlib's buffer, and thousands of
// requests after them neither spin nor write past the buffer.
TEST(TXUtil, CallsOnALostDisplayAreHarmless)
{
  zortest::Xvfb xvfb;
  pid_t server = xvfb.pid();
  inChild(xvfb.display(), [server] {
    // Should a call spin on the dead connection, SIGALRM ends the process after 20 seconds, which
    // turns a hang into a failure.
    alarm(20);
    LogCapture capture("TXUtil", true);
    TXWindow window(10, 10);
    XSync(toolkitDisplay, False);
    kill(server, SIGKILL);
    // Format 32 takes longs in memory but sends 4 bytes for each, so the whole icon makes a
    // request of 256 KiB.
    std::vector<long> icon(64 * 1024, 0x123456);
    Atom atom = XInternAtom(toolkitDisplay, "_ZOR_TEST", False);
    // The loss is noticed only when Xlib next uses the connection, so small requests of 16 items
    // are repeated until it shows, with a bound in case it never does.
    for (int i = 0; i < 20000 && !displayLost(); i++)
      XChangeProperty(toolkitDisplay, window.xWindow, atom, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(icon.data()), 16);
    EXPECT_TRUE(displayLost());
    for (int i = 0; i < 20; i++)
      XChangeProperty(toolkitDisplay, window.xWindow, atom, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(icon.data()), static_cast<int>(icon.size()));
    // These requests are small enough to be buffered one after another, and would run past the
    // buffer's end if it were neither emptied nor reset.
    for (int i = 0; i < 20000; i++)
      XMoveWindow(toolkitDisplay, window.xWindow, i % 100, i % 50);
    XSync(toolkitDisplay, False);
    // However many calls follow the loss, it is logged a single time.
    EXPECT_EQ(capture.count("Lost the connection to the X display"), 1);
  });
}
