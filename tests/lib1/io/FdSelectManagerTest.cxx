/*
 * Drives the select-based dispatcher one wait() at a time and checks which handlers and timers
 * run, in which order, and what limit select was given. A subclass overrides two virtual steps of
 * a wait, the timer delay and the select call, to record or replace their values, while small
 * handlers and a timer callback count their calls. Handlers live on the test's stack, so they must
 * be taken out of the manager before they go, unless the manager is destroyed first.
 */
#include "lib1/io/FdHandler.h"
#include "lib1/io/FdSelectManager.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>
#include <vector>

namespace {

  // Records the select arguments; a fixed timer delay replaces the clock
  // when one is given, and the real select runs unless told otherwise.
  class SeamManager : public io::FdSelectManager {
  public:
    SeamManager() : io::FdSelectManager(true) {}
    // -2 stands for "use the real delay", because -1 is already an answer of its own: no timer is
    // pending.
    int fakeNextTimer = -2;
    bool realSelect = true;
    std::vector<long> timeoutsMs;  // -1: no limit
    std::vector<int> nfdsSeen;

  protected:
    int msUntilNextTimer() override {
      return fakeNextTimer == -2 ? io::FdSelectManager::msUntilNextTimer() : fakeNextTimer;
    }
    int selectFds(int nfds, fd_set* r, fd_set* w, fd_set* e, struct timeval* tv) override {
      // A null timeval is select's form of "no limit" and is recorded as -1. A limit of 2501 ms
      // comes in as 2 s and 501000 us and is recorded as 2501.
      timeoutsMs.push_back(tv ? tv->tv_sec * 1000 + tv->tv_usec / 1000 : -1);
      nfdsSeen.push_back(nfds);
      // 0 is select's answer when the time runs out with nothing ready, so a faked pass takes no
      // real time.
      return realSelect ? io::FdSelectManager::selectFds(nfds, r, w, e, tv) : 0;
    }
  };

  struct Handler : io::FdHandler {
    explicit Handler(int fd) : io::FdHandler(fd) {}
    std::function<void()> onReadable, onWritable;
    int readable = 0, writable = 0, destroyed = 0;
    void processReadable() override {
      readable++;
      if (onReadable) onReadable();
    }
    void processWritable() override {
      writable++;
      if (onWritable) onWritable();
    }
    void fdManagerDestroyed() override { destroyed++; }
  };

  struct Callback : plat::Timer::Callback {
    std::function<void()> action;
    int fired = 0;
    bool timerExpired(plat::Timer*) override {
      fired++;
      if (action) action();
      return false;
    }
  };

  // Owns both ends for the length of a test. Writing to fds[1] makes fds[0] readable.
  struct Pair {
    Pair() { io::createSocketPair(fds); }
    ~Pair() {
      close(fds[0]);
      close(fds[1]);
    }
    int fds[2];
  };

}

TEST(FdSelectManager, TimerDelayBecomesSelectTimeoutPlusOne) {
  // nextTimer is the faked delay until the next timer, and result is what wait() must return: true
  // where the timer, not the caller's timeout, sets the limit.
  struct Case { int timeout; int nextTimer; long selectMs; bool result; };
  const Case cases[] = {
    {-1, 10, 11, true},    // a 10 ms timer makes select wait 11 ms
    {-1, -1, -1, false},   // nothing to wait for: no limit
    {5, 10, 6, false},     // the caller's own limit is shorter
    {10, 10, 11, true},    // equal: the timer counts as the limit
    {0, -1, 0, false},     // a poll
    {-1, 0, 0, true},      // a due timer: select does not wait
    {2500, -1, 2501, false},
  };
  for (const Case& c : cases) {
    // A new manager for each case keeps the record at one entry, so index 0 belongs to this case.
    SeamManager mgr;
    mgr.fakeNextTimer = c.nextTimer;
    mgr.realSelect = false;
    EXPECT_EQ(c.result, mgr.wait(c.timeout)) << c.timeout << " " << c.nextTimer;
    ASSERT_EQ(1u, mgr.timeoutsMs.size());
    EXPECT_EQ(c.selectMs, mgr.timeoutsMs[0]) << c.timeout << " " << c.nextTimer;
  }
}

TEST(FdSelectManager, TimersRunInTheWaitThatTheyLimit) {
  SeamManager mgr;
  Callback cb;
  plat::Timer timer(&cb);
  timer.start(10);
  EXPECT_TRUE(mgr.wait(-1));
  EXPECT_EQ(1, cb.fired);
  // The bound is loose because part of the 10 ms may be gone before wait() asks for the delay; an
  // untouched delay would give 11.
  EXPECT_GE(mgr.timeoutsMs[0], 2);  // waited, instead of spinning

  // With no timer due a poll reports false. A timer started with 0 is due at once, so the poll
  // after it runs the timer and reports true.
  EXPECT_FALSE(mgr.wait(0));
  timer.start(0);
  EXPECT_TRUE(mgr.wait(0));
  EXPECT_EQ(2, cb.fired);
}

TEST(FdSelectManager, WakeTimerFromACallbackEndsTheNextWaitAtOnce) {
  SeamManager mgr;
  Callback cb;
  plat::Timer timer(&cb);
  // This runs inside the first wait() and leaves a due timer for the second one, which would
  // otherwise have no limit and nothing to end it.
  cb.action = [&] { mgr.wakeTimer.start(0); };
  timer.start(0);
  EXPECT_TRUE(mgr.wait(-1));
  EXPECT_TRUE(mgr.wait(-1));
  EXPECT_EQ(0, mgr.timeoutsMs[1]);
}

TEST(FdSelectManager, ReadyDescriptorsAndHighDescriptors) {
  SeamManager mgr;
  Pair p;
  Handler h(p.fds[0]);
  mgr.registerHandler(&h, true);
  mgr.setInterest(&h, true, false, false, false, false);
  ASSERT_EQ(1, write(p.fds[1], "x", 1));
  EXPECT_TRUE(mgr.wait(-1));
  EXPECT_EQ(1, h.readable);

  // select cannot watch 1500; the handler runs only when marked.
  Handler high(1500);
  // Nothing is opened under 1500. FD_SETSIZE is commonly 1024, so setting a bit for this number
  // would write outside the fd_set.
  mgr.registerHandler(&high, true);
  mgr.setInterest(&high, true, true, true, false, false);
  char c;
  // Takes the byte written above; select would otherwise report the same socket as readable again
  // in the next pass.
  ASSERT_EQ(1, read(p.fds[0], &c, 1));
  mgr.wait(0);
  // select expects the highest watched descriptor plus one, so this value shows that 1500 was left
  // out of the call.
  EXPECT_EQ(p.fds[0] + 1, mgr.nfdsSeen.back());
  EXPECT_EQ(0, high.readable);
  // The mark alone has to end a wait without limit, since no watched descriptor has data at this
  // point.
  mgr.markReadable(&high);
  EXPECT_TRUE(mgr.wait(-1));
  EXPECT_EQ(1, high.readable);
  mgr.registerHandler(&high, false);
  mgr.registerHandler(&h, false);
}

TEST(FdSelectManager, HandlerDroppedDuringAPassIsNotCalled) {
  SeamManager mgr;
  Pair p1, p2;
  Handler a(p1.fds[0]), b(p2.fds[0]);
  for (Handler* h : {&a, &b}) {
    mgr.registerHandler(h, true);
    mgr.setInterest(h, true, false, false, false, false);
  }
  // Whichever handler runs first removes the other, so the sum below is 1 in either visiting
  // order. A sum of 2 would mean that a removed handler was still called.
  a.onReadable = [&] { mgr.registerHandler(&b, false); };
  b.onReadable = [&] { mgr.registerHandler(&a, false); };
  ASSERT_EQ(1, write(p1.fds[1], "x", 1));
  ASSERT_EQ(1, write(p2.fds[1], "x", 1));
  EXPECT_TRUE(mgr.wait(-1));
  EXPECT_EQ(1, a.readable + b.readable);

  // Dropping the read interest during the pass works the same way.
  Handler c(p1.fds[0]), d(p2.fds[0]);
  // The bytes from the first half were never read, so both sockets are still readable and need no
  // new write.
  for (Handler* h : {&c, &d}) {
    mgr.registerHandler(h, true);
    mgr.setInterest(h, true, false, false, false, false);
  }
  c.onReadable = [&] { mgr.setInterest(&d, false, false, false, false, false); };
  d.onReadable = [&] { mgr.setInterest(&c, false, false, false, false, false); };
  EXPECT_TRUE(mgr.wait(-1));
  EXPECT_EQ(1, c.readable + d.readable);
  // Either a or b is out already, so this also needs a second removal of the same handler to be
  // accepted.
  for (Handler* h : {&a, &b, &c, &d}) mgr.registerHandler(h, false);
}

TEST(FdSelectManager, MarkedInATimerOrReadableHandlerIsServedInTheSamePass) {
  SeamManager mgr;
  // With -1 and no interest set, these handlers run only when a test puts them into a ready set.
  Handler h(-1), other(-1);
  mgr.registerHandler(&h, true);
  mgr.registerHandler(&other, true);
  Callback cb;
  plat::Timer timer(&cb);
  // Timers run ahead of the writable phase, so the single wait() below is enough to serve h.
  cb.action = [&] { mgr.writable.insert(&h); };
  timer.start(0);
  mgr.wait(-1);
  EXPECT_EQ(1, h.writable);

  // Readable marked from the readable phase waits for the next pass.
  h.onReadable = [&] {
    mgr.writable.insert(&other);
    mgr.readable.insert(&other);
  };
  // If new readable marks were served at once, h and other would mark each other without end. A
  // count of 1 for h shows that the phase works through the marks it started with.
  other.onReadable = [&] { mgr.readable.insert(&h); };
  mgr.markReadable(&h);
  mgr.wait(-1);
  EXPECT_EQ(1, h.readable);
  EXPECT_EQ(1, other.writable);
  mgr.registerHandler(&h, false);
  mgr.registerHandler(&other, false);
}

TEST(FdSelectManager, DestructionTellsHandlersAndRestoresThePreviousDispatcher) {
  io::FdSelectManager outer(true);
  Handler a(-1), b(-1);
  {
    // The newest manager is the current one while it lives. a and b are declared outside this
    // block, so they still exist when its destructor calls them.
    io::FdSelectManager inner(true);
    EXPECT_EQ(&inner, io::FdManager::current());
    inner.registerHandler(&a, true);
    inner.registerHandler(&b, true);
  }
  EXPECT_EQ(1, a.destroyed);
  EXPECT_EQ(1, b.destroyed);
  EXPECT_EQ(&outer, io::FdManager::current());
}

TEST(FdSelectManager, ExceptionFromAHandlerLeavesTheWait) {
  SeamManager mgr;
  Handler h(-1);
  mgr.registerHandler(&h, true);
  h.onReadable = [] { throw plat::Exception("boom"); };
  mgr.markReadable(&h);
  // h is marked for both phases to show where the exception cuts the pass: the readable phase
  // comes first and throws.
  mgr.writable.insert(&h);
  EXPECT_THROW(mgr.wait(-1), plat::Exception);
  // The writable phase did not run; its handler is still ready.
  h.onReadable = nullptr;
  mgr.wait(0);
  EXPECT_EQ(1, h.writable);
  mgr.registerHandler(&h, false);
}
