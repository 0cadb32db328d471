#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/RealWindowManager.h"
#include "tests/support/RequestCounter.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Xvfb.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <unistd.h>
#include <vector>

using Server = e2e::ServerProcess;
using e2e::display;

namespace {

  // The sockets of the viewer of that process id in the runtime folder.
  std::vector<std::string> socketsOf(pid_t viewer) {
    const std::string runtime = "/tmp/.zor-" + std::to_string(e2e::viewerUid());
    std::vector<std::string> names;
    for (const std::string& name : zortest::ScratchDir::namesIn(runtime))
      if (name.find("." + std::to_string(viewer)) != std::string::npos) names.push_back(name);
    return names;
  }

  // Update requests the server has recorded: one follows each update of a
  // flood the viewer has handled.
  size_t requests(const Server& server) { return e2e::count(server.record(), "FramebufferUpdateRequest"); }

  // The window of the session with the scripted server, found by its title:
  // no other window the program maps for a moment is taken for it.
  Window sessionWindow(e2e::TestScreen& screen) {
    return screen.topLevel("scripted desktop - Zor Viewer");
  }

  // The window the window manager has made active; None without one.
  Window activeWindow(Display* d) {
    Atom type;
    int format;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    Window active = None;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &items, &left, &data) == Success &&
        data && format == 32 && items == 1)
      active = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return active;
  }

  // A message about w of the type, with first and the current time, sent
  // to target with the event mask.
  void sendAbout(Display* d, Window w, const char* type, long first, Window target, long mask) {
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, target, False, mask, &event);
    XFlush(d);
  }

  // What a window manager sends when the user closes the window.
  void askToClose(Display* d, Window w) {
    sendAbout(d, w, "WM_PROTOCOLS", static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False)), w, NoEventMask);
  }

}

// The servers of these tests close on purpose: AutoReconnect=0 keeps the
// viewer from connecting again.
TEST(Viewer, EndsWithStatusZeroWhenItsOnlySessionHasEnded) {
  Server server({"--image", "pattern", "--close-after-update"});
  ASSERT_FALSE(server.port.empty());
  e2e::Viewer viewer(display(), {"Log=*:stderr:30", "AutoReconnect=0", server.address()});
  std::string log;
  EXPECT_EQ(0, viewer.process.finish(&log));
  EXPECT_NE(std::string::npos, log.find("Beginning RFB connection to " + server.address())) << log;
  EXPECT_NE(std::string::npos, server.record().find("Version RFB 003.008")) << server.record();
}

// Until a session of the program completes its initialisation every host
// on the command line is tried, one after another or all at once.
TEST(Viewer, HostsAreTriedInTurnOrInParallel) {
  for (bool parallel : {false, true}) {
    Server refusing({"--security", ""});
    Server second({"--image", "pattern", "--close-after-update"});
    std::vector<std::string> args = {"Log=*:stderr:30", "AutoReconnect=0", refusing.address(),
                                     second.address()};
    if (parallel) args.insert(args.begin(), "-ConnectInParallel");
    e2e::Viewer viewer(display(), args);
    std::string log;
    EXPECT_EQ(0, viewer.process.finish(&log)) << log;
    EXPECT_NE(std::string::npos, refusing.record().find("Version")) << parallel;
    EXPECT_NE(std::string::npos, second.record().find("Version")) << parallel;
    size_t first = log.find("Beginning RFB connection to " + refusing.address());
    size_t next = log.find("Connecting to " + second.address());
    ASSERT_NE(std::string::npos, first) << log;
    ASSERT_NE(std::string::npos, next) << log;
    // In turn the second is only asked for after the first has failed.
    if (!parallel) EXPECT_LT(first, next);
    else EXPECT_GT(first, next);
  }
}

// Places saved in the preferences (the log's, the identity store's, the
// client key's) that name a variable which is not set do not keep the
// program from starting: the problem is logged once, in the log file at
// the built-in place.
TEST(Viewer, AStoredPlaceThatCannotBeExpandedIsLoggedAndTheDefaultUsed) {
  struct Case {
    const char* stored;
    const char* logged;
  };
  const Case cases[] = {
    {"LogDir=$NOSUCHVAR/x\n", "LogDir \"$NOSUCHVAR/x\" not used: unknown environment variable: NOSUCHVAR"},
    {"LogFile=${NOSUCHVAR}.log\n", "LogFile \"${NOSUCHVAR}.log\" not used: unknown environment variable: NOSUCHVAR"},
    {"Identities=$NOSUCHVAR/ids\n", "Identities \"$NOSUCHVAR/ids\" not used: unknown environment variable: NOSUCHVAR"},
    {"RsaPrivateKeyFile=$NOSUCHVAR/key\n",
     "RsaPrivateKeyFile \"$NOSUCHVAR/key\" not used: unknown environment variable: NOSUCHVAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    zortest::ScratchDir home("zorE2eHome");
    ASSERT_EQ(0, mkdir(home.at(".zor").c_str(), 0700));
    ASSERT_EQ(0, mkdir(home.at(".zor/config.d").c_str(), 0700));
    home.write(".zor/config.d/zorviewer", c.stored, 0600);
    e2e::Viewer viewer(display(), {"_EnableTest=1", "Log=*:file:30"}, home);
    std::unique_ptr<zortest::MuiClient> channel;
    ASSERT_TRUE(e2e::pollUntil([&] {
      channel = e2e::channelTo(viewer.process);
      return channel->connected() && e2e::stateValue(*channel, "NewConnDlg", "shown") == "1";
    })) << viewer.process.output();
    std::string log = zortest::ScratchDir::read(home.at(".zor/zorviewer.log"));
    EXPECT_EQ(1u, e2e::count(log, c.logged)) << log;
  }
}

// The display dying ends the program as a signal does: status 1, its
// sockets gone from the runtime folder, an unfinished download's part file
// and the folders made for it removed.
TEST(Viewer, ADisplayThatDiesEndsItAsASignalWould) {
  zortest::ScratchDir source("zorE2eShare");
  mkdir(source.at("tree").c_str(), 0755);
  mkdir(source.at("tree/sub").c_str(), 0755);
  source.write("tree/sub/data.bin", std::string(100000, 'd'));
  for (bool killDisplay : {false, true}) {
    SCOPED_TRACE(killDisplay ? "display killed" : "SIGTERM");
    zortest::Xvfb xvfb;
    zortest::ScratchDir fetch("zorE2eFetch");
    e2e::giveToNobody(fetch.path());
    // Each file stops after its first 1000 bytes: the download stays running.
    Server server({"--version", "4.1", "--extensions", "FileTransfer", "--share-folder", source.at("tree"),
                   "--share-stall", "1000"});
    e2e::Viewer viewer(xvfb.display(), {"_EnableTest=1", "Log=*:stderr:30", "FetchDir=" + fetch.path(),
                                        server.address()});
    const pid_t pid = viewer.process.pid;
    ASSERT_TRUE(e2e::pollUntil([&] {
      return zortest::ScratchDir::modeOf(fetch.at("tree/sub/data.bin.part")) >= 0 && socketsOf(pid).size() == 2;
    })) << viewer.process.outputOnce();
    ASSERT_EQ(0, kill(killDisplay ? xvfb.pid() : viewer.process.pid, killDisplay ? SIGKILL : SIGTERM));
    std::string log;
    EXPECT_EQ(1, viewer.process.finish(&log)) << log;
    EXPECT_EQ(killDisplay ? 1u : 0u, e2e::count(log, "Lost the connection to the X display")) << log;
    EXPECT_EQ(std::vector<std::string>{}, socketsOf(pid));
    EXPECT_EQ(std::vector<std::string>{}, fetch.names());
  }
}

namespace {

  // Where the program waits for the user when its display dies.
  enum Waiting { ErrorBox, Options, OptionsBox };

  // The display killed while the program waits there: it ends as a signal
  // would end it, status 1, no fault, its sockets gone.
  void endsWhenTheDisplayDies(Waiting waiting, const char* timeName) {
    zortest::Xvfb xvfb;
    // The error box's failure: a port the test holds cannot be listened on.
    zortest::LoopbackPort held;
    std::vector<std::string> args = {"_EnableTest=1", "Log=*:stderr:30"};
    if (waiting == ErrorBox) args.insert(args.end(), {"TcpListenAddresses=127.0.0.1", "-listen", held.port});
    e2e::Viewer viewer(xvfb.display(), args);
    const pid_t pid = viewer.process.pid;
    std::unique_ptr<zortest::MuiClient> channel;
    {
      // The test's own connection goes before the display does.
      e2e::TestScreen screen(xvfb.display());
      // Painted, so that the window's loop runs: its grey has replaced the
      // black of a new window.
      auto drawn = [&](Window w) {
        zortest::Image image = screen.grab(w);
        if (image.empty()) return false;
        const zortest::Rgba& corner = image.at(2, 2);
        return corner.r == 216 && corner.g == 216 && corner.b == 216;
      };
      std::vector<Window> before;
      if (waiting != ErrorBox) {
        ASSERT_TRUE(e2e::pollUntil([&] {
          channel = e2e::channelTo(viewer.process);
          return channel->connected() && e2e::stateValue(*channel, "NewConnDlg", "shown") == "1";
        })) << viewer.process.outputOnce();
        EXPECT_EQ("1\n", channel->command("click " + e2e::findElement(*channel, "NewConnDlg", "options")));
        Window options = screen.topLevel("Zor Viewer - Options");
        ASSERT_NE(None, options);
        ASSERT_TRUE(e2e::pollUntil([&] { return drawn(options); }));
      }
      if (waiting == OptionsBox) {
        // A manual proxy left at its example address is refused.
        EXPECT_EQ("1\n", channel->command("click options.main.buttons.advanced"));
        EXPECT_EQ("1\n", channel->command("select options.main.hsplit.pager 2"));
        EXPECT_EQ("1\n", channel->command("click " + e2e::findElement(*channel, "options", "manual") + " 1"));
        before = screen.mappedTopLevels();
        // Answered only once the box has gone.
        const std::string ok = "click options.main.buttons.ok\n";
        ASSERT_EQ(ssize_t(ok.size()), write(channel->fd, ok.data(), ok.size()));
      }
      if (waiting != Options) {
        Window box = None;
        ASSERT_TRUE(e2e::pollUntil([&] {
          for (Window w : screen.mappedTopLevels())
            if (std::find(before.begin(), before.end(), w) == before.end() && screen.title(w) == "Zor Viewer")
              box = w;
          return box != None && drawn(box);
        })) << viewer.process.outputOnce();
      }
    }
    if (channel) channel->onClosed = nullptr;
    auto killed = std::chrono::steady_clock::now();
    ASSERT_EQ(0, kill(xvfb.pid(), SIGKILL));
    std::string log;
    std::optional<int> status = viewer.process.finishWithin(static_cast<int>(zortest::kEventDeadline.count()), &log);
    ASSERT_TRUE(status) << "still running; its output:\n" << log;
    EXPECT_EQ(1, *status) << log;
    EXPECT_EQ(1u, e2e::count(log, "Lost the connection to the X display")) << log;
    EXPECT_EQ(0u, e2e::count(log, "Sanitizer") + e2e::count(log, "runtime error")) << log;
    EXPECT_EQ(std::vector<std::string>{}, socketsOf(pid));
    // The goal is well under a second; it is read here, not asserted.
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    ::testing::Test::RecordProperty(timeName, static_cast<int>(took.count()));
  }

}

// The display dying while a window waits for the user ends the program,
// also where the window runs a loop of its own that serves only the
// display: the start-up error box, the box in which the options window
// refuses a value.
TEST(Viewer, ADisplayThatDiesUnderAWaitingWindowEndsItAsASignalWould) {
  const struct {
    Waiting waiting;
    const char* name;
  } cases[] = {
    {ErrorBox, "msToEndBehindErrorBox"},
    {Options, "msToEndBehindOptions"},
    {OptionsBox, "msToEndBehindOptionsBox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    endsWhenTheDisplayDies(c.waiting, c.name);
  }
}

// The display dying while a server floods the viewer with cursor shapes or
// size changes, each of which the window takes in X calls: no message is
// read and no X call made once it is gone, and the program ends as a
// signal would end it: status 1, no fault, its sockets gone. The viewer is
// held for a moment first, as a busy machine would, so that the display
// dies with thousands of messages waiting.
TEST(Viewer, ADisplayThatDiesDuringAFloodEndsItAsASignalWould) {
  for (const char* flood : {"--cursor-flood", "--size-flood"}) {
    SCOPED_TRACE(flood);
    zortest::Xvfb xvfb;
    Server server({flood, "0"});
    e2e::Viewer viewer(xvfb.display(), {"_EnableTest=1", "Log=*:stderr:30", server.address()});
    const pid_t pid = viewer.process.pid;
    ASSERT_TRUE(e2e::pollUntil([&] { return requests(server) >= 4 && socketsOf(pid).size() == 2; }))
      << viewer.process.outputOnce();
    ASSERT_EQ(0, kill(pid, SIGSTOP));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(0, kill(xvfb.pid(), SIGKILL));
    ASSERT_EQ(0, kill(pid, SIGCONT));
    // A deadline a busy machine meets; the goal, well under a second, is
    // checked by hand.
    std::string log;
    std::optional<int> status = viewer.process.finishWithin(20000, &log);
    ASSERT_TRUE(status) << "still running; its output:\n" << log;
    EXPECT_EQ(1, *status) << log;
    EXPECT_EQ(1u, e2e::count(log, "Lost the connection to the X display")) << log;
    EXPECT_EQ(0u, e2e::count(log, "Sanitizer") + e2e::count(log, "runtime error")) << log;
    EXPECT_EQ(std::vector<std::string>{}, socketsOf(pid));
  }
}

// Before 4.0 an update that had come before the latest request went out
// is no answer to it: the viewer asks for nothing more until another
// comes. A server that floods updates as fast as they are read leaves
// every update read come before: the hold ends after a few seconds, and
// the viewer asks after each update again. Its replies come late, so that
// the line is not taken as a local one.
TEST(Viewer, A3xFloodReadBehindItsRequestsHoldsThemAWhileOnly) {
  zortest::Xvfb xvfb;
  Server server({"--version", "3.8", "--late-replies", "5", "--size-flood", "0", "--flood-sizes", "640x480,600x400"});
  e2e::Viewer viewer(xvfb.display(), {"Log=*:stderr:30", server.address()});
  ASSERT_TRUE(e2e::pollUntil([&] { return requests(server) >= 50; }))
    << requests(server) << " requests" << viewer.process.outputOnce();
  EXPECT_EQ(0, kill(viewer.process.pid, SIGTERM));
  EXPECT_EQ(1, viewer.process.finish()) << viewer.process.outputOnce();
}

// A hundred size changes a second, up to 8192x8192: the viewer keeps up,
// as a change a later one supersedes before anything is drawn costs it
// nothing, and between its batches of messages it answers a signal and the
// window's close as at any other time.
TEST(Viewer, AFloodOfSizeChangesLeavesItAnsweringSignalsAndItsWindow) {
  for (bool bySignal : {true, false}) {
    SCOPED_TRACE(bySignal ? "SIGTERM" : "WM_DELETE_WINDOW");
    zortest::Xvfb xvfb;
    e2e::TestScreen screen(xvfb.display());
    Server server({"--size-flood", "100"});
    e2e::Viewer viewer(xvfb.display(), {"Log=*:stderr:30", server.address()});
    // About a second of the flood, handled.
    ASSERT_TRUE(e2e::pollUntil([&] { return requests(server) >= 100; }))
      << requests(server) << " requests" << viewer.process.outputOnce();
    Window session = sessionWindow(screen);
    ASSERT_NE(None, session);
    auto asked = std::chrono::steady_clock::now();
    if (bySignal)
      ASSERT_EQ(0, kill(viewer.process.pid, SIGTERM));
    else
      askToClose(screen.display(), session);
    std::string log;
    std::optional<int> status = viewer.process.finishWithin(20000, &log);
    ASSERT_TRUE(status) << "still running; its output:\n" << log;
    EXPECT_EQ(bySignal ? 1 : 0, *status) << log;
    // The goal is well under a second; it is read here, not asserted.
    RecordProperty(bySignal ? "msToEndOnSignal" : "msToEndOnClose",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - asked).count()));
  }
}

// Size changes as fast as the viewer reads them, up to 8192x8192: the
// server's own sequence, or huge and tiny in turn (or one side 1, the other
// 8192) with a rectangle after each, so that no change can wait for a later
// one, also with the picture scaled to the window, where each change
// rescales it. Each costs the window what the new size needs and no copy of
// what it does not show, so a signal, the window's close and the display's
// loss end the program as at any other time: status 1 for a signal or a
// lost display, 0 for the close. The goal, well under a second on a busy
// machine, is read from the recorded times, not asserted.
TEST(Viewer, AFloodOfSizeChangesAtFullSpeedEndsOnASignalACloseOrALostDisplay) {
  enum class End { Signal, Close, LostDisplay };
  struct Flood {
    const char* name;
    std::vector<std::string> options;
    const char* scaling;
  };
  const Flood floods[] = {
    {"Squares", {"--size-flood", "0"}, "None"},
    {"HugeAndTiny", {"--size-flood", "0", "--flood-sizes", "8192x8192,1x1", "--flood-rect"}, "None"},
    {"Strips", {"--size-flood", "0", "--flood-sizes", "1x8192,8192x1", "--flood-rect"}, "None"},
    {"HugeAndTinyFitted", {"--size-flood", "0", "--flood-sizes", "8192x8192,1x1", "--flood-rect"}, "Fit"},
    {"SquaresFittedKeepingAspect", {"--size-flood", "0", "--flood-rect"}, "AspectFit"},
  };
  for (const Flood& flood : floods)
    for (End end : {End::Signal, End::Close, End::LostDisplay}) {
      const char* endName = end == End::Signal ? "Signal" : end == End::Close ? "Close" : "LostDisplay";
      SCOPED_TRACE(std::string(flood.name) + ", " + endName);
      zortest::Xvfb xvfb;
      Server server(flood.options);
      e2e::Viewer viewer(xvfb.display(),
                         {"Log=*:stderr:30", std::string("Scaling=") + flood.scaling, server.address()});
      // The flood under way: a few of its changes handled. How many more
      // come before the end is asked for is the machine's affair: under
      // the sanitizers on a busy machine a change to 8192x8192 takes tenths
      // of a second.
      ASSERT_TRUE(e2e::pollUntil([&] { return requests(server) >= 4; }))
        << requests(server) << " requests" << viewer.process.outputOnce();
      // The test's own connection would end the test with the display.
      std::optional<e2e::TestScreen> screen;
      Window session = None;
      if (end == End::Close) {
        screen.emplace(xvfb.display());
        session = sessionWindow(*screen);
        ASSERT_NE(None, session);
      }
      auto asked = std::chrono::steady_clock::now();
      if (end == End::Signal)
        ASSERT_EQ(0, kill(viewer.process.pid, SIGTERM));
      else if (end == End::Close)
        askToClose(screen->display(), session);
      else
        ASSERT_EQ(0, kill(xvfb.pid(), SIGKILL));
      std::string log;
      std::optional<int> status = viewer.process.finishWithin(20000, &log);
      ASSERT_TRUE(status) << "still running; its output:\n" << log;
      EXPECT_EQ(end == End::Close ? 0 : 1, *status) << log;
      EXPECT_EQ(end == End::LostDisplay ? 1u : 0u, e2e::count(log, "Lost the connection to the X display")) << log;
      EXPECT_EQ(0u, e2e::count(log, "Sanitizer") + e2e::count(log, "runtime error")) << log;
      RecordProperty(std::string("msToEndOn") + endName + "During" + flood.name,
                     static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - asked).count()));
    }
}

// Under a real window manager a flood of size changes, larger than the
// screen and tiny in turn with a rectangle after each (so that none waits
// for a later one; sizes the sanitizers allocate quickly, so that many
// come),
// reaches the manager at a bounded rate: the viewer's top-level window
// asks for a new geometry and new size hints a few times a second however
// many changes it applies. The manager so keeps up with the user and the
// other windows: its Alt+F4 closes the viewer during the flood (status 0,
// as any close), and a window mapped after that is framed at once. Also
// scaled to the window, where the window laid out for the tiny desktop
// shows the huge one in a pixel or two until the next layout: the few
// pixels cost no pass over the whole huge desktop, which took seconds a
// change and held the close as long. The goal for both, well under a
// second, is read from the recorded times.
TEST(Viewer, UnderAWindowManagerAFloodOfSizeChangesReachesItAtABoundedRate) {
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point t) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
  };
  struct Flood {
    const char* name;
    const char* sizes;
    const char* scaling;
    // Enough that a request for each would be far beyond the bound; under
    // the sanitizers each 4096x4096 buffer takes a few hundredths of a
    // second, an 8192x8192 one on a busy machine up to a second.
    size_t changes;
  };
  const Flood floods[] = {
    {"", "2048x2048,1x1", "None", 600},
    {"Fitted", "4096x4096,1x1", "Fit", 50},
  };
  for (const Flood& flood : floods) {
    SCOPED_TRACE(flood.scaling);
    zortest::Xvfb xvfb;
    zortest::RealWindowManager wm(xvfb.display());
    e2e::TestScreen screen(xvfb.display());
    Server server({"--size-flood", "0", "--flood-sizes", flood.sizes, "--flood-rect"});
    e2e::Viewer viewer(xvfb.display(),
                       {"Log=*:stderr:30", std::string("Scaling=") + flood.scaling, server.address()});
    Display* d = screen.display();
    Window session = None;
    ASSERT_TRUE(e2e::pollUntil([&] {
      session = screen.titledBelow(DefaultRootWindow(d), "scripted desktop - Zor Viewer");
      return session != None;
    })) << viewer.process.outputOnce();
    zortest::RequestCounter counter(xvfb.display(), session);
    const Clock::time_point counted = Clock::now();
    const size_t before = requests(server);
    const size_t changes = flood.changes;
    ASSERT_TRUE(e2e::pollUntil([&] { return requests(server) >= before + changes; }))
      << requests(server) - before << " changes" << viewer.process.outputOnce();
    const int ms = msSince(counted);
    const int configures = counter.configures(), hintChanges = counter.hintChanges();
    // At most ten layouts a second (one each 100 ms), each a move, a resize
    // and up to three writes of the hints, and one more at each end.
    const int layouts = ms / 100 + 2;
    EXPECT_LE(configures, 2 * layouts) << ms << " ms";
    EXPECT_LE(hintChanges, 3 * layouts) << ms << " ms";
    const std::string name = flood.name;
    RecordProperty("configureRequestsPerSecond" + name, configures * 1000 / std::max(ms, 1));
    RecordProperty("hintChangesPerSecond" + name, hintChanges * 1000 / std::max(ms, 1));

    // Alt+F4 acts on the active window: the viewer's is made active as a
    // task bar would (source 2).
    sendAbout(d, session, "_NET_ACTIVE_WINDOW", 2, DefaultRootWindow(d),
              SubstructureRedirectMask | SubstructureNotifyMask);
    ASSERT_TRUE(e2e::pollUntil([&] { return activeWindow(d) == session; }));
    const Clock::time_point asked = Clock::now();
    screen.key(XK_Alt_L, true);
    screen.key(XK_F4, true);
    screen.key(XK_F4, false);
    screen.key(XK_Alt_L, false);
    std::string log;
    std::optional<int> status = viewer.process.finishWithin(20000, &log);
    ASSERT_TRUE(status) << "still running; its output:\n" << log;
    EXPECT_EQ(0, *status) << log;
    RecordProperty("msToEndOnAltF4" + name, msSince(asked));
    const Clock::time_point mapped = Clock::now();
    EXPECT_TRUE(wm.managesANewWindow(std::chrono::milliseconds(20000)));
    RecordProperty("msToManageANewWindow" + name, msSince(mapped));
  }
}
