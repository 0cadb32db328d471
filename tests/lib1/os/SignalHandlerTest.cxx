/*
 * Checks how os::SignalHandler carries a signal from its delivery to the callbacks registered for
 * it. A raise leaves a record that waiting() reports, and the callbacks run later, from
 * AppLoop::run() or FdSelectManager::wait(), newest registration first. The helper functions hold
 * the scenarios and return a number, which the tests compare with the exit status of a child
 * process. The callbacks of a scenario share a log string, whose text shows who ran, for which
 * signal and in what order.
 */
#include "lib1/os/SignalHandler.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/os/AppLoop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The handler keeps to the first dispatcher it registered with, which may
// be the main one that lives until the process ends: every test that needs
// deliveries runs in a process of its own and reports the line of its first
// failed check as the exit status.
#define REQUIRE(cond)                                \
  do {                                               \
    if (!(cond)) {                                   \
      fprintf(stderr, "failed: %s\n", #cond);        \
      return __LINE__;                               \
    }                                                \
  } while (0)

namespace {

  struct Callback : os::SignalHandler::Callback {
    Callback(std::string* log, const char* name) : log(log), name(name) {}
    std::function<void()> action;
    void handleSignal(int signal) override {
      *log += name;
      *log += os::signalName(signal);
      *log += ' ';
      // The action runs after the log entry, so a callback that ends the loop or removes another
      // one is still on record.
      if (action) action();
    }
    std::string* log;
    const char* name;
  };

  // Passing no new action makes sigaction a pure query. The result is 0 for the default action, 1
  // for an ignored signal and 2 for an installed handler.
  int actionOf(int signal) {
    struct sigaction sa;
    sigaction(signal, nullptr, &sa);
    return sa.sa_handler == SIG_DFL ? 0 : sa.sa_handler == SIG_IGN ? 1 : 2;
  }

}

namespace {

  // SIGTERM with two callbacks, the first registered ending the loop.
  int sigtermOnTheLoop() {
    os::AppLoop loop;
    os::SignalHandler* sh = os::SignalHandler::instance();
    std::string log;
    Callback a(&log, "A");
    Callback b(&log, "B");
    // Registered first, a runs last, so b has already logged by the time the loop is told to end
    // with status 1.
    a.action = [] { os::AppLoop::exit(1); };
    sh->addCallback(SIGTERM, &a, true);
    sh->addCallback(SIGTERM, &b, true);
    raise(SIGTERM);
    if (!log.empty()) return 100;  // nothing runs inside the delivery
    int status = loop.run();
    REQUIRE(log == "BSIGTERM ASIGTERM ");
    return status;
  }

}

TEST(SignalHandler, CallbacksRunOnTheLoopInReverseOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(sigtermOnTheLoop()), testing::ExitedWithCode(1), "");
}

namespace {

  int deliveriesAndRemovalDuringDispatch() {
    // The manager has to exist before addCallback, which dies without an FdManager.
    io::FdSelectManager mgr(true);
    os::SignalHandler* sh = os::SignalHandler::instance();
    std::string log;
    Callback a(&log, "A");
    Callback b(&log, "B");
    Callback other(&log, "U");
    sh->addCallback(SIGUSR1, &a, true);
    sh->addCallback(SIGUSR2, &other, true);
    sh->addCallback(SIGUSR1, &b, true);
    REQUIRE(!os::SignalHandler::waiting());
    // Two raises of SIGUSR1 must give two full rounds of b then a, not one merged round, and
    // SIGUSR2 comes after them as it was raised last.
    raise(SIGUSR1);
    raise(SIGUSR1);
    raise(SIGUSR2);
    REQUIRE(os::SignalHandler::waiting());
    mgr.wait(-1);
    REQUIRE(log == "BSIGUSR1 ASIGUSR1 BSIGUSR1 ASIGUSR1 USIGUSR2 ");
    REQUIRE(!os::SignalHandler::waiting());

    log.clear();
    // b runs before a and takes a off the list while the signal is being dispatched, so a must not
    // be called even though its turn was still to come.
    b.action = [&] { sh->addCallback(SIGUSR1, &a, false); };
    raise(SIGUSR1);
    mgr.wait(-1);
    REQUIRE(log == "BSIGUSR1 ");
    REQUIRE(actionOf(SIGUSR1) == 2);  // b still holds it
    sh->addCallback(SIGUSR1, &b, false);
    sh->addCallback(SIGUSR2, &other, false);
    REQUIRE(actionOf(SIGUSR1) == 0);
    REQUIRE(actionOf(SIGUSR2) == 0);
    return 0;
  }

  int blockerAndChildDefaults() {
    io::FdSelectManager mgr(true);
    os::SignalHandler* sh = os::SignalHandler::instance();
    std::string log;
    Callback a(&log, "A");
    sh->addCallback(SIGUSR2, &a, true);
    {
      os::SignalHandler::Blocker blocker;
      sh->block(blocker);
      REQUIRE(sigismember(&blocker.blocked, SIGUSR2) == 1);
      REQUIRE(blocker.highest == SIGUSR2);
      // Blocked, the signal stays pending in the kernel: no callback runs and the handler has no
      // record of it yet.
      raise(SIGUSR2);
      mgr.wait(0);
      REQUIRE(log.empty());
      REQUIRE(!os::SignalHandler::waiting());

      pid_t pid = fork();
      if (pid == 0) {
        // The child inherits both the handler and the blocked mask, so the default action is
        // restored before the mask is lifted. The parent's pending SIGUSR2 does not pass through
        // fork, so unblocking does not kill the child.
        os::resetSignals(blocker);
        blocker.unblock();
        _exit(actionOf(SIGUSR2) == 0 ? 0 : 1);
      }
      int status = 0;
      REQUIRE(waitpid(pid, &status, 0) == pid);
      REQUIRE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The blocker's scope has ended, so the held-back SIGUSR2 arrives now and gets its one log
    // entry.
    mgr.wait(-1);
    REQUIRE(log == "ASIGUSR2 ");
    sh->addCallback(SIGUSR2, &a, false);
    return 0;
  }

}

TEST(SignalHandler, EachDeliveryIsOneCallAndRemovalDuringDispatchHolds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(deliveriesAndRemovalDuringDispatch()), testing::ExitedWithCode(0), "");
}

TEST(SignalHandler, BlockerHoldsSignalsBackAndChildrenGetDefaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(blockerAndChildDefaults()), testing::ExitedWithCode(0), "");
}

TEST(SignalHandlerDeath, RemovingTheLastCallbackRestoresTheDefault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Had the handler stayed installed after the removal, the process would survive the raise and
  // the test would fail.
  EXPECT_EXIT({
    io::FdSelectManager mgr(true);
    std::string log;
    Callback a(&log, "A");
    os::SignalHandler::instance()->addCallback(SIGTERM, &a, true);
    os::SignalHandler::instance()->addCallback(SIGTERM, &a, false);
    raise(SIGTERM);
  }, testing::KilledBySignal(SIGTERM), "");
  // The threadsafe style runs the statement in a fresh process, where no manager has been created.
  EXPECT_DEATH(os::SignalHandler::instance()->addCallback(SIGUSR1, nullptr, true),
               "SignalHandler requires an FdManager");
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
