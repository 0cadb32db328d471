/*
 * Runs host name lookup at three levels: the synchronous call, a resolver that passes requests to
 * a thread, and the pool that hands such resolvers out. Results come back through a callback that
 * stores one string per finished request, so a test makes its requests, turns the dispatcher until
 * the expected number of strings is there and then compares them. A dispatcher exists whenever a
 * request is made, because the answers arrive during its passes.
 */
#include "lib1/io/IpResolver.h"

#include "lib1/io/IpResolverMgr.h"
#include "lib1/io/IpResolverViaThread.h"

#include "tests/lib1/io/FakeLookup.h"
#include "tests/support/LogCapture.h"
#include "tests/lib1/io/Loopback.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <string>
#include <vector>

using zortest::LogCapture;

namespace {

  struct Callback : io::IpResolver::Callback {
    // Joins all endpoints of one answer with spaces. Even an empty list adds a string, so the size
    // of answers counts finished requests, not addresses.
    void resolved(io::IpResolver*, const io::IpInfoList& list) override {
      std::string text;
      for (const io::IpInfo& i : list) text += std::string(text.empty() ? "" : " ") + i.endpointText();
      answers.push_back(text);
    }
    void resolveFailed(io::IpResolver*, const plat::Exception& e) override {
      answers.push_back(std::string("error: ") + e.str());
      // Other failures, such as a lost connection, have no lookup code and leave code at its
      // previous value.
      if (auto g = dynamic_cast<const io::GetAddrInfoException*>(&e)) code = g->code;
    }
    std::vector<std::string> answers;
    int code = 0;
  };

  // Gives the code and the message of a failed lookup as one string. A lookup that succeeds gives
  // an empty string, which then shows up as a mismatch in the caller.
  std::string lookupError(const char* host, int family) {
    io::IpInfoList list;
    try {
      io::resolveHost(list, host, 1, family);
    } catch (io::GetAddrInfoException& e) {
      return std::to_string(e.code) + " " + e.str();
    }
    return "";
  }

  TEST(IpResolver, SynchronousLookup) {
    LogCapture log("IpResolver");
    // One entry is there beforehand to show that the lookup replaces the contents: two entries are
    // expected afterwards, not three.
    io::IpInfoList list{io::IpInfo(1, true, AF_INET)};
    io::resolveHost(list, "dualhost", 5901, 0);
    ASSERT_EQ(2u, list.size());
    EXPECT_STREQ("127.0.0.2::5901", list[0].endpointText());
    EXPECT_STREQ("127.0.0.1::5901", list[1].endpointText());
    EXPECT_TRUE(log.has("Resolved 127.0.0.2::5901", 100));

    // The number shows up twice because lookupError puts the code in front and the message itself
    // ends with it.
    std::string unknown = std::string("-2 getaddrinfo: '") + gai_strerror(EAI_NONAME) + "' (-2)";
    EXPECT_EQ(unknown, lookupError("nosuchhost", 0));
    // The host exists but has no address of the family asked for. This message names the host,
    // unlike the one for an unknown name.
    std::string noFamily =
      std::string("-9 getaddrinfo for host v6host: '") + gai_strerror(EAI_ADDRFAMILY) + "' (-9)";
    EXPECT_EQ(noFamily, lookupError("v6host", AF_INET));
  }

  TEST(IpResolver, ThreadResolvesNames) {
    io::FdSelectManager mgr(true);
    io::IpResolverViaThread resolver;
    Callback cb;
    resolver.resolve(&cb, "localhost", 5900, 0);
    resolver.resolve(&cb, "nosuchhost", 5900, 0);
    resolver.resolve(&cb, "v6host", 5900, AF_INET);
    // No pass of the dispatcher has run since the requests were made, so all three are still
    // pending.
    EXPECT_EQ(3, resolver.pendingCount());
    ASSERT_TRUE(runUntil(mgr, [&] { return cb.answers.size() == 3; }));
    EXPECT_EQ("127.0.0.1::5900", cb.answers[0]);
    EXPECT_EQ(std::string("error: getaddrinfo: '") + gai_strerror(EAI_NONAME) + "' (-2)", cb.answers[1]);
    EXPECT_EQ(0u, cb.answers[2].find("error: getaddrinfo for host v6host"));
    // Both failures store their code, so this is the one of the request that failed last.
    EXPECT_EQ(EAI_ADDRFAMILY, cb.code);
  }

  TEST(IpResolver, LostThreadIsReplacedByAFreshOne) {
    io::FdSelectManager mgr(true);
    io::IpResolverViaThread resolver;
    Callback cb;
    resolver.resolve(&cb, "localhost", 1, 0);
    ASSERT_TRUE(runUntil(mgr, [&] { return cb.answers.size() == 1; }));
    // Dropping the connection ends the server thread.
    resolver.getChannel().reset(true);
    // Needs a new connection, since the old one was just dropped. Port 2 tells this answer from
    // the first one.
    resolver.resolve(&cb, "localhost", 2, 0);
    ASSERT_TRUE(runUntil(mgr, [&] { return cb.answers.size() == 2; }));
    EXPECT_EQ("127.0.0.1::2", cb.answers[1]);
  }

  TEST(IpResolver, DestroyedResolverFailsItsPendingRequests) {
    io::FdSelectManager mgr(true);
    Callback cb;
    {
      io::IpResolverViaThread resolver;
      resolver.resolve(&cb, "localhost", 1, 0);
      resolver.resolve(&cb, "127.0.0.1", 1, 0);  // answered locally: dropped
    }
    // The request for localhost was still pending and fails as the resolver goes. The numeric one
    // adds neither an answer nor a failure.
    ASSERT_EQ(1u, cb.answers.size());
    EXPECT_EQ("error: Comms failure to IpResolveServer", cb.answers[0]);
    // Gives a late answer the chance to arrive. The count must stay at one, because each request
    // may reach its callback just once.
    for (int i = 0; i < 3; i++) mgr.wait(1);
    EXPECT_EQ(1u, cb.answers.size());
  }

  TEST(IpResolverMgr, AtMostThreeResolversAndIdleOnesGo) {
    io::FdSelectManager mgr(true);
    io::IpResolverMgr pool;
    Callback cb;
    io::IpResolver* first = pool.getResolver();
    EXPECT_EQ(first, pool.getResolver());  // idle: reused
    EXPECT_TRUE(pool.getIdleTimer().isRunning());
    EXPECT_EQ(60000, pool.getIdleTimer().getInterval());

    // Numeric hosts cost no thread and do not make a resolver busy.
    first->resolve(&cb, "127.0.0.1", 1, 0);
    EXPECT_EQ(first, pool.getResolver());

    std::vector<io::IpResolver*> used;
    // Each round makes the resolver it gets busy, so the first three rounds give three different
    // ones. In the fourth the pool is full and all have one request each, so used[0] comes round
    // again.
    for (int i = 0; i < 4; i++) {
      io::IpResolver* r = pool.getResolver();
      r->resolve(&cb, "localhost", 1, 0);
      used.push_back(r);
    }
    EXPECT_EQ(3u, pool.size());
    EXPECT_NE(used[0], used[1]);
    EXPECT_NE(used[1], used[2]);
    EXPECT_EQ(used[0], used[3]);  // least busy, first of equals
    // The load is now two, one and one requests, so used[1] is the first of the least busy.
    io::IpResolver* fifth = pool.getResolver();
    EXPECT_EQ(used[1], fifth);
    fifth->resolve(&cb, "localhost", 1, 0);
    // Six answers: the numeric host, four from the loop and one from the fifth call.
    ASSERT_TRUE(runUntil(mgr, [&] { return cb.answers.size() == 6; }));

    // used[2] gets busy again; the idle ones around it go, it stays.
    used[2]->resolve(&cb, "localhost", 7, 0);
    // Calls the timer handler directly instead of waiting a minute. False means the timer need not
    // run again, as a single resolver is left and that one is kept.
    EXPECT_FALSE(pool.timerExpired(&pool.getIdleTimer()));
    EXPECT_EQ(1u, pool.size());
    // The busy one survived: its answer still arrives.
    ASSERT_TRUE(runUntil(mgr, [&] { return cb.answers.size() == 7; }));
    EXPECT_EQ("127.0.0.1::7", cb.answers.back());
    // One always remains.
    EXPECT_FALSE(pool.timerExpired(&pool.getIdleTimer()));
    EXPECT_EQ(1u, pool.size());
  }

  TEST(IpResolverMgr, IdleTimerRepeatsWhileBusyResolversRemain) {
    io::FdSelectManager mgr(true);
    io::IpResolverMgr pool;
    Callback cb;
    io::IpResolver* a = pool.getResolver();
    a->resolve(&cb, "localhost", 1, 0);
    // The first resolver has a request pending, so the pool makes a second one.
    io::IpResolver* b = pool.getResolver();
    b->resolve(&cb, "localhost", 1, 0);
    // Both are busy, so neither may be dropped, and true asks for another round of the timer.
    EXPECT_TRUE(pool.timerExpired(&pool.getIdleTimer()));
    EXPECT_EQ(2u, pool.size());
    ASSERT_TRUE(runUntil(mgr, [&] { return cb.answers.size() == 2; }));
  }

}

namespace {

  TEST(IpResolverMgr, DispatcherGoneTakesItsResolversAlong) {
    // Declared before the dispatcher so that it outlives it.
    io::IpResolverMgr pool;
    Callback cb;
    {
      io::FdSelectManager mgr(true);
      // No pass follows, so the request is still pending when the dispatcher is destroyed at the
      // end of the block.
      pool.getResolver()->resolve(&cb, "localhost", 1, 0);
    }
    // Their connections went with the dispatcher: the request fails rather
    // than waiting for good, and a new dispatcher gets fresh resolvers.
    ASSERT_EQ(1u, cb.answers.size());
    EXPECT_EQ("error: Comms failure to IpResolveServer", cb.answers[0]);
    EXPECT_EQ(0u, pool.size());
    io::FdSelectManager mgr(true);
    pool.getResolver()->resolve(&cb, "localhost", 2, 0);
    ASSERT_TRUE(runUntil(mgr, [&] { return cb.answers.size() == 2; }));
    EXPECT_EQ("127.0.0.1::2", cb.answers[1]);
  }

}
