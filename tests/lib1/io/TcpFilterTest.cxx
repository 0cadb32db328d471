/*
 * Checks the address filter twice: by asking it directly about addresses, and by placing it
 * between a listener and an acceptor with real loopback connections. Rules are separated by commas
 * and start with + to accept, - to reject or ? to query. The first matching rule decides, and an
 * address that no rule matches is rejected.
 */
#include "lib1/io/TcpFilter.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/Io.h"
#include "lib1/rdr/InStream.h"
#include "lib1/io/TcpListener.h"
#include "tests/lib1/io/CollectingAcceptor.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSocket.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <vector>

namespace {

  // Relies on accept being 0 and reject 1; other values read as query.
  const char* actionText(int a) { return a == 0 ? "accept" : a == 1 ? "reject" : "query"; }

}

TEST(TcpFilter, RulesDecideByFirstMatch) {
  struct Case {
    const char* rules;
    const char* host;
    const char* action;
  } cases[] = {
    {"+192.0.2.0/24,-0.0.0.0/0", "192.0.2.5", "accept"},
    {"+192.0.2.0/24,-0.0.0.0/0", "198.51.100.1", "reject"},
    {"?10.0.0.0/8", "10.1.1.1", "query"},
    {"?10.0.0.0/8", "11.1.1.1", "reject"},
    {"+", "198.51.100.1", "accept"},
    {"-,+192.0.2.1", "192.0.2.1", "reject"},
    {" +192.0.2.0/24 , ,-", "192.0.2.9", "accept"},
    {"", "192.0.2.9", "reject"},
  };
  for (const Case& c : cases) {
    io::TcpFilter filter(c.rules, false);
    EXPECT_STREQ(c.action, actionText(filter.check(c.host))) << c.rules << " / " << c.host;
  }
  EXPECT_TRUE(io::TcpFilter("+", false).acceptsAll());
  // The answer is false although the second rule lets every address in, so false does not mean
  // that something is refused.
  EXPECT_FALSE(io::TcpFilter("+192.0.2.1,+", false).acceptsAll());
  // Rules behind one that matches everything are dropped, so the text comes back shorter.
  EXPECT_STREQ("-", io::TcpFilter("-,+192.0.2.1", false).toString().get());
}

TEST(TcpFilter, BadItemRejectsEverything) {
  for (const char* rules : {"x1.2.3.4", "+192.0.2.0/24,-300.1.2.3,+", "-192.0.2.7,+notanaddress,+"}) {
    zortest::LogCapture log("TcpFilter", true);
    io::TcpFilter filter(rules, false);
    EXPECT_EQ(1u, filter.getRules().size()) << rules;
    EXPECT_FALSE(filter.acceptsAll());
    EXPECT_EQ(io::TcpFilter::Reject, filter.check("192.0.2.5"));
    EXPECT_EQ(io::TcpFilter::Reject, filter.check("192.0.2.7"));
    EXPECT_EQ(1, log.count("0 Ignoring bad IP filter '")) << rules;
  }
}

TEST(TcpFilter, IncomingConnections) {
  io::FdSelectManager mgr(true);
  struct Case {
    const char* rules;
    bool passed;
    bool query;
  } cases[] = {{"+127.0.0.1", true, false}, {"-127.0.0.0/8", false, false}, {"?127.0.0.1", true, true},
               {"+", true, false}};
  for (const Case& c : cases) {
    io::TcpListener listener(io::IpInfo::parseNumeric("127.0.0.1", 0));
    CollectingAcceptor acceptor;
    io::TcpFilter filter(c.rules, false);
    // A connection passes from the listener through the filter to the acceptor; the chain is
    // complete before the client connects.
    filter.setDownstream(&acceptor);
    listener.setAcceptor(&filter);
    zortest::TestSocket client = zortest::TestSocket::connectLoopback(listener.localInfo().port());
    // Until the connection was handed on or the client saw it closed.
    auto settled = [&] {
      // A rejected client sees its connection closed, which makes the socket readable. The zero
      // timeout keeps the poll from holding up the dispatcher.
      struct pollfd p = {client.fd(), POLLIN, 0};
      return !acceptor.accepted.empty() || poll(&p, 1, 0) == 1;
    };
    zortest::waitUntil(settled, [&] { mgr.wait(10); });
    ASSERT_EQ(c.passed ? 1u : 0u, acceptor.accepted.size()) << c.rules;
    if (c.passed) {
      EXPECT_TRUE(acceptor.accepted[0]->hasFlag("incoming"));
      // A query rule lets the connection through but marks it, leaving the decision to whoever
      // receives it.
      EXPECT_EQ(c.query, acceptor.accepted[0]->hasFlag("requiresQuery"));
    }
  }
}
