#include <gtest/gtest.h>

#include "lib2/ui/unix/AppLoop.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Timer.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "tests/support/Xvfb.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

  // The toolkit keeps its display and the loop its dispatcher for the whole
  // process, so each case runs in a child of its own.
  void inChild(const std::function<void()>& body) {
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(300);  // a hang: a busy machine may take minutes over a case
      try {
        os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
        body();
      } catch (plat::Exception& e) {
        ADD_FAILURE() << "exception: " << e.str();
      }
      fflush(stdout);
      fflush(stderr);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "killed by signal " : "exited with ")
      << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
  }

  const std::string& display() {
    static zortest::Xvfb xvfb;
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    return xvfb.display();
  }

  // Sends one ClientMessage to a window from another client.
  void poke(Window target) {
    Display* peer = XOpenDisplay(display().c_str());
    ASSERT_NE(peer, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.format = 32;
    XSendEvent(peer, target, False, NoEventMask, &event);
    XSync(peer, False);
    XCloseDisplay(peer);
  }

  struct ExitOnClientMessage : TXEventHandler {
    explicit ExitOnClientMessage(int status) : status(status) {}
    void handleEvent(TXWindow*, XEvent* event) override {
      if (event->type != ClientMessage) return;
      seen++;
      os::AppLoop::exit(status);
    }
    int status;
    int seen = 0;
  };

  struct CallTimer : plat::Timer::Callback {
    explicit CallTimer(std::function<void()> f) : f(std::move(f)), timer(this) {}
    bool timerExpired(plat::Timer*) override {
      f();
      return false;
    }
    std::function<void()> f;
    plat::Timer timer;
  };

}

TEST(AppLoop, ExitBeforeRunReturnsAtOnce) {
  display();
  inChild([] {
    ui::AppLoop loop;
    os::AppLoop::exit(7);
    EXPECT_EQ(loop.run(), 7);
  });
}

TEST(AppLoop, ExitFromAnXEventHandlerEndsTheRun) {
  display();
  inChild([] {
    ui::AppLoop loop;
    TXWindow window(10, 10);
    ExitOnClientMessage handler(4);
    window.setEventHandler(&handler);
    CallTimer send([&] { poke(window.xWindow); });
    send.timer.start(0);
    EXPECT_EQ(loop.run(), 4);
    EXPECT_EQ(handler.seen, 1);
  });
}

// A timer handler that waits for a reply from the server makes Xlib read
// the event that arrived meanwhile into its queue; the descriptor then has
// nothing left to report, so only draining before the wait finds it.
TEST(AppLoop, EventsQueuedDuringAHandlerAreDispatchedWithoutNewInput) {
  display();
  inChild([] {
    ui::AppLoop loop;
    TXWindow window(10, 10);
    ExitOnClientMessage handler(0);
    window.setEventHandler(&handler);
    CallTimer roundTrip([&] {
      poke(window.xWindow);
      XSync(toolkitDisplay, False);
      ASSERT_GT(XQLength(toolkitDisplay), 0);
    });
    roundTrip.timer.start(0);
    CallTimer giveUp([] { os::AppLoop::exit(99); });
    giveUp.timer.start(10000);
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(handler.seen, 1);
  });
}

TEST(AppLoop, DestroyingTheLoopLeavesTheDisplayUsable) {
  display();
  inChild([] {
    {
      ui::AppLoop loop;
      os::AppLoop::exit(0);
      loop.run();
    }
    EXPECT_EQ(os::AppLoop::instance(), nullptr);
    ASSERT_NE(toolkitDisplay, nullptr);
    EXPECT_NE(fcntl(ConnectionNumber(toolkitDisplay), F_GETFD), -1);
    TXWindow window(10, 10);
    XSync(toolkitDisplay, False);
    // A second loop watches the same connection again.
    ui::AppLoop again;
    ExitOnClientMessage handler(5);
    window.setEventHandler(&handler);
    CallTimer send([&] { poke(window.xWindow); });
    send.timer.start(0);
    EXPECT_EQ(again.run(), 5);
  });
}

TEST(AppLoop, NoDisplayLeavesNoLoop) {
  inChild([] {
    setenv("DISPLAY", ":9873", 1);
    try {
      ui::AppLoop loop;
      ADD_FAILURE() << "the loop opened a display that does not exist";
    } catch (plat::Exception& e) {
      EXPECT_STREQ(e.str(), "unable to open display \":9873\"");
    }
    EXPECT_EQ(os::AppLoop::instance(), nullptr);
    EXPECT_STREQ(getenv("XAUTHLOCALHOSTNAME"), "localhost");
  });
}

// The display lost in the same turn as something else ends the run with a
// success (here a check that does so as soon as the loss is known, as the
// end of the last session would): the run still ends with status 1.
TEST(AppLoop, ALostDisplayEndsTheRunWithStatusOneWhateverElseEndsIt) {
  zortest::Xvfb own;
  const std::string name = own.display();
  const pid_t server = own.pid();
  inChild([&] {
    setenv("DISPLAY", name.c_str(), 1);
    ui::AppLoop loop;
    TXWindow window(10, 10);
    CallTimer lose([&] { kill(server, SIGKILL); });
    lose.timer.start(50);
    CallTimer endsAll([] {});
    endsAll.f = [&] {
      if (displayLost())
        os::AppLoop::exit(0);
      else
        endsAll.timer.start(0);
    };
    endsAll.timer.start(0);
    EXPECT_EQ(loop.run(), 1);
    EXPECT_TRUE(displayLost());
  });
}
