/*
 * Runs real threads and checks their life cycle through return values, states and the lines they
 * log. Runners record what they saw on the new thread, and the test reads that back after join.
 * The log capture is set up before the thread object, so that lines about its creation and
 * destruction are caught too. Other cases cover a runner that throws, an object that deletes
 * itself, a thread not started through the class, and a creation the system refuses.
 */
#include "lib1/plat/Exception.h"
#include "lib1/plat/Mutex.h"
#include "lib1/plat/Thread.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using zortest::LogCapture;

namespace {

  // Notes which object it was handed and which one is current on the new thread. The plain
  // pointers need no lock because the tests read them after join, when the thread has finished
  // writing.
  struct CountingRunner : plat::ThreadRunner {
    void run(plat::Thread* t) override {
      seen = t;
      self = plat::Thread::current();
      runs++;
      if (fail) throw plat::Exception("runner gave up");
    }
    std::atomic<int> runs{0};
    plat::Thread* seen = nullptr;
    plat::Thread* self = nullptr;
    bool fail = false;
  };

}

TEST(Thread, StartsOnceAndJoins) {
  LogCapture log("Threading");
  CountingRunner runner;
  plat::Thread t("worker", &runner);
  t.start();
  // A second start is ignored, which the run count of 1 below confirms.
  t.start();
  EXPECT_EQ(&t, t.join());
  EXPECT_EQ(plat::Thread::Joined, t.getState());
  t.start();  // after the thread ended: nothing
  EXPECT_EQ(&t, t.join());
  EXPECT_EQ(1, runner.runs);
  EXPECT_EQ(&t, runner.seen);
  EXPECT_EQ(&t, runner.self) << "the thread's own object is current inside it";
  EXPECT_EQ(1, log.count("started   worker "));
  EXPECT_EQ(1, log.count("stopped   worker "));
  EXPECT_EQ(1, log.count("joined    worker "));
}

TEST(Thread, NeverStartedObjectIsDestroyedWithoutWaiting) {
  LogCapture log("Threading");
  CountingRunner runner;
  {
    plat::Thread t("idle", &runner);
    EXPECT_EQ(plat::Thread::Created, t.getState());
  }
  EXPECT_EQ(0, runner.runs);
  EXPECT_EQ(1, log.count("created   idle 0"));
  EXPECT_EQ(1, log.count("destroyed idle 0"));
}

TEST(Thread, RunnerExceptionIsLoggedAsFailed) {
  LogCapture log("Threading");
  CountingRunner runner;
  runner.fail = true;
  plat::Thread t("doomed", &runner);
  t.start();
  EXPECT_EQ(&t, t.join());
  EXPECT_EQ(1, log.count("failed    doomed "));
  EXPECT_EQ(1, log.count(": runner gave up"));
  // A thrown exception gives a "failed" line in place of the "stopped" one.
  EXPECT_EQ(0, log.count("stopped   doomed"));
}

TEST(Thread, DeleteOnExitObjectDeletesItself) {
  // Keeps the thread alive until go is set. Otherwise it could end before setDeleteOnExit is
  // called.
  struct Blocker : plat::ThreadRunner {
    void run(plat::Thread*) override {
      plat::MutexLock lock(m);
      while (!go) cond.wait();
    }
    plat::Mutex m;
    plat::Condition cond{m};
    bool go = false;
  } runner;
  LogCapture log("Threading");
  auto* t = new plat::Thread("detached", &runner);
  t->start();
  t->setDeleteOnExit();
  {
    // The flag changes under the mutex, so the runner cannot test it, miss the broadcast and then
    // wait forever. From here on t may be deleted at any moment and must not be used.
    plat::MutexLock lock(runner.m);
    runner.go = true;
    runner.cond.broadcast();
  }
  // The object is gone once its "destroyed" line is written.
  while (log.count("destroyed detached") == 0) sched_yield();
  EXPECT_EQ(0, log.count("join      detached"));
}

TEST(Thread, CurrentOnAForeignThreadIsOneNativeObject) {
  LogCapture log("Threading");
  plat::Thread* a = plat::Thread::current();
  plat::Thread* b = plat::Thread::current();
  EXPECT_EQ(a, b);
  EXPECT_STREQ("Native", a->getName());
  EXPECT_TRUE(pthread_equal(pthread_self(), a->getId()));
  EXPECT_EQ(nullptr, a->join());
  // May be 0, as an earlier test on this thread can already have caused the object to be made.
  EXPECT_LE(log.count("native    Native"), 1);
}

TEST(Thread, FailedCreationIsReportedAndLeavesTheObjectCreated) {
  // A default stack far larger than any address space makes the system
  // refuse the thread.
  pthread_attr_t saved, huge;
  ASSERT_EQ(0, pthread_getattr_default_np(&saved));
  ASSERT_EQ(0, pthread_getattr_default_np(&huge));
  // 1 << 46 bytes is 64 TiB.
  ASSERT_EQ(0, pthread_attr_setstacksize(&huge, size_t(1) << 46));
  ASSERT_EQ(0, pthread_setattr_default_np(&huge));
  CountingRunner runner;
  plat::Thread t("refused", &runner);
  bool threw = false;
  try {
    t.start();
  } catch (const plat::SystemException& e) {
    threw = true;
    EXPECT_EQ(0, strncmp(e.str(), "pthread_create: ", 16)) << e.str();
  }
  // The default attributes hold for the whole process, so they are put back before the checks;
  // later threads would be refused as well.
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&huge);
  pthread_attr_destroy(&saved);
  EXPECT_TRUE(threw);
  // The object does not count as started, so destroying it at the end of the test has no thread to
  // wait for.
  EXPECT_EQ(plat::Thread::Created, t.getState());
  EXPECT_EQ(0, runner.runs);
}
