#include "lib1/os/SignalHandler.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/os/AppLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

  struct Callback : os::SignalHandler::Callback {
    Callback(std::string* log, const char* name) : log(log), name(name) {}
    std::function<void()> action;
    void handleSignal(int signal) override {
      *log += name;
      *log += os::signalName(signal);
      *log += ' ';
      if (action) action();
    }
    std::string* log;
    const char* name;
  };

  int actionOf(int signal) {
    struct sigaction sa;
    sigaction(signal, nullptr, &sa);
    return sa.sa_handler == SIG_DFL ? 0 : sa.sa_handler == SIG_IGN ? 1 : 2;
  }

}

TEST(SignalHandler, CallbacksRunOnTheLoopInReverseOrder) {
  os::AppLoop loop;
  os::SignalHandler* sh = os::SignalHandler::instance();
  std::string log;
  Callback a(&log, "A"), b(&log, "B");
  a.action = [] { os::AppLoop::exit(1); };
  sh->addCallback(SIGTERM, &a, true);
  sh->addCallback(SIGTERM, &b, true);
  raise(SIGTERM);
  EXPECT_EQ("", log);  // nothing runs inside the delivery
  EXPECT_EQ(1, loop.run());
  EXPECT_EQ("BSIGTERM ASIGTERM ", log);
  sh->addCallback(SIGTERM, &a, false);
  sh->addCallback(SIGTERM, &b, false);
}

TEST(SignalHandler, EachDeliveryIsOneCallAndRemovalDuringDispatchHolds) {
  // The handler stays with the dispatcher it first registered with.
  io::FdSelectManager& mgr = *os::AppLoop::mainDispatcher();
  os::SignalHandler* sh = os::SignalHandler::instance();
  std::string log;
  Callback a(&log, "A"), b(&log, "B"), other(&log, "U");
  sh->addCallback(SIGUSR1, &a, true);
  sh->addCallback(SIGUSR2, &other, true);
  sh->addCallback(SIGUSR1, &b, true);
  raise(SIGUSR1);
  raise(SIGUSR1);
  raise(SIGUSR2);
  mgr.wait(-1);
  EXPECT_EQ("BSIGUSR1 ASIGUSR1 BSIGUSR1 ASIGUSR1 USIGUSR2 ", log);

  log.clear();
  b.action = [&] { sh->addCallback(SIGUSR1, &a, false); };
  raise(SIGUSR1);
  mgr.wait(-1);
  EXPECT_EQ("BSIGUSR1 ", log);
  EXPECT_EQ(2, actionOf(SIGUSR1));  // b still holds it
  sh->addCallback(SIGUSR1, &b, false);
  sh->addCallback(SIGUSR2, &other, false);
  EXPECT_EQ(0, actionOf(SIGUSR1));
  EXPECT_EQ(0, actionOf(SIGUSR2));
}

TEST(SignalHandlerDeath, RemovingTheLastCallbackRestoresTheDefault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT({
    // A fresh process: the handler registers with this dispatcher.
    os::AppLoop::mainDispatcher();
    std::string log;
    Callback a(&log, "A");
    os::SignalHandler::instance()->addCallback(SIGTERM, &a, true);
    os::SignalHandler::instance()->addCallback(SIGTERM, &a, false);
    raise(SIGTERM);
  }, testing::KilledBySignal(SIGTERM), "");
  EXPECT_DEATH(os::SignalHandler::instance()->addCallback(SIGUSR1, nullptr, true),
               "SignalHandler requires an FdManager");
}

TEST(SignalHandler, BlockerHoldsSignalsBackAndChildrenGetDefaults) {
  // The handler stays with the dispatcher it first registered with.
  io::FdSelectManager& mgr = *os::AppLoop::mainDispatcher();
  os::SignalHandler* sh = os::SignalHandler::instance();
  std::string log;
  Callback a(&log, "A");
  sh->addCallback(SIGUSR2, &a, true);
  {
    os::SignalHandler::Blocker blocker;
    sh->block(blocker);
    EXPECT_EQ(SIGUSR2, blocker.highest);
    raise(SIGUSR2);
    mgr.wait(0);
    EXPECT_EQ("", log);

    pid_t pid = fork();
    if (pid == 0) {
      os::resetSignals(blocker);
      blocker.unblock();
      _exit(actionOf(SIGUSR2) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  mgr.wait(-1);
  EXPECT_EQ("ASIGUSR2 ", log);
  sh->addCallback(SIGUSR2, &a, false);
}

TEST(SignalHandler, Names) {
  struct Case { int number; const char* name; };
  const Case cases[] = {
    {1, "SIGHUP"}, {2, "SIGINT"}, {15, "SIGTERM"}, {17, "SIGCHLD"}, {31, "SIGSYS"},
    {0, nullptr}, {32, nullptr}, {64, nullptr}, {-1, nullptr},
  };
  for (const Case& c : cases) {
    const char* name = os::signalName(c.number);
    if (c.name)
      EXPECT_STREQ(c.name, name) << c.number;
    else
      EXPECT_EQ(nullptr, name) << c.number;
  }
}
