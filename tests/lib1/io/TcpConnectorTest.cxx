/*
 * Checks the connector that first resolves a host name and then tries the resulting addresses one
 * after another. The receiver hears of the whole attempt once: the first success, or a failure
 * when nothing is left to try. The attempts in between show only in the log of the single-address
 * connector, which some tests capture. Dispatcher rounds drive both resolving and connecting,
 * except in the synchronous variant.
 */
#include "lib1/io/TcpConnector.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/TcpAddrConnector.h"
#include "lib1/io/TcpIo.h"

#include "tests/lib1/io/FakeLookup.h"
#include "tests/support/LogCapture.h"
#include "tests/lib1/io/Loopback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using zortest::LogCapture;

namespace {

  // Keeps the attempts and the bracketed error lines in the order they were logged and drops other
  // entries, so one comparison covers the sequence.
  std::vector<std::string> trying(const LogCapture& log) {
    std::vector<std::string> out;
    for (auto& l : log.entries())
      if (l.second.rfind("Trying ", 0) == 0 || l.second.rfind("[", 0) == 0) out.push_back(l.second);
    return out;
  }

  TEST(TcpConnector, TriesEachAddressUntilOneConnects) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;  // 127.0.0.1 only: 127.0.0.2 refuses
    std::string port = std::to_string(listener.port);
    LogCapture log("TcpAddrConnector");
    io::TcpConnector connector("dualhost", listener.port);
    Receiver r;
    connector.startConnect(&r);
    EXPECT_EQ(0, r.calls);
    ASSERT_TRUE(runUntil(mgr, [&] { return r.calls > 0; }));
    for (int i = 0; i < 3; i++) mgr.wait(1);
    EXPECT_EQ(1, r.calls);
    // The report names the outer connector, not the one that handled the single address.
    EXPECT_EQ(&connector, r.from);
    ASSERT_NE(nullptr, r.io);
    // The peer endpoint keeps the name that was asked for; the resolved one gives the address that
    // finally answered.
    EXPECT_EQ("dualhost::" + port, r.io->peerEndpoint());
    EXPECT_EQ("dualhost::" + port, r.io->displayName());
    EXPECT_EQ("127.0.0.1::" + port, r.io->resolvedPeerEndpoint());
    EXPECT_STREQ("127.0.0.1", r.io->peerAddress());
    EXPECT_TRUE(r.io->hasFlag("secureTransport"));
    // The refusal of the first address is logged between the attempts but never reaches the
    // receiver.
    std::vector<std::string> expected = {
      "Trying 127.0.0.2::" + port,
      std::string("[System] ") + plat::SystemException("connect", ECONNREFUSED).str(),
      "Trying 127.0.0.1::" + port,
    };
    EXPECT_EQ(expected, trying(log));
  }

  TEST(TcpConnector, EveryAddressRefusing) {
    io::FdSelectManager mgr(true);
    io::TcpConnector connector("dualhost", refusedPort());
    Receiver r;
    connector.startConnect(&r);
    ASSERT_TRUE(runUntil(mgr, [&] { return r.calls > 0; }));
    // Two addresses refuse, so extra rounds would reveal a second report.
    for (int i = 0; i < 3; i++) mgr.wait(1);
    EXPECT_EQ(1, r.calls);
    EXPECT_EQ(&connector, r.from);
    // The error number survives the outer connector, so the texts for single addresses still
    // apply.
    EXPECT_EQ(ECONNREFUSED, r.systemError);
    EXPECT_STREQ("The connection was refused by the host computer",
                 io::TcpAddrConnector::errorText(plat::SystemException("connect", r.systemError)).get());
  }

  TEST(TcpConnector, UnresolvableNameFailsWithoutTrying) {
    io::FdSelectManager mgr(true);
    LogCapture log("TcpAddrConnector");
    io::TcpConnector connector("nosuchhost", 5900);
    Receiver r;
    connector.startConnect(&r);
    ASSERT_TRUE(runUntil(mgr, [&] { return r.calls > 0; }));
    EXPECT_EQ("GetAddrInfo", r.type);
    EXPECT_STREQ("No such host is known",
                 io::getAddrInfoErrorText(io::GetAddrInfoException("getaddrinfo", EAI_NONAME)).get());
    // Resolving failed, so no address was ever tried.
    EXPECT_TRUE(trying(log).empty());

    // The overlong name passes the constructor and fails through the receiver, unlike a bad port
    // in an endpoint text, which throws at once.
    io::TcpConnector overlong(std::string(300, 'x').c_str(), 5900);
    Receiver r2;
    overlong.startConnect(&r2);
    ASSERT_TRUE(runUntil(mgr, [&] { return r2.calls > 0; }));
    EXPECT_EQ("Invalid endpoint", r2.error);
  }

  TEST(TcpConnector, CancelWhileResolvingOrConnecting) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    io::TcpConnector resolving("localhost", listener.port);
    io::TcpConnector numeric("127.0.0.1", listener.port);
    Receiver r;
    resolving.startConnect(&r);
    // Cancelled before any dispatcher round, so the result of the lookup must find nobody to
    // report to.
    resolving.cancel();
    numeric.startConnect(&r);
    mgr.wait(0);  // the address arrives and its connect starts
    numeric.cancel();
    for (int i = 0; i < 20; i++) mgr.wait(2);
    EXPECT_EQ(0, r.calls);
    {
      // Destroying a connector that is under way cancels it too.
      io::TcpConnector dropped("localhost", listener.port);
      dropped.startConnect(&r);
    }
    for (int i = 0; i < 20; i++) mgr.wait(2);
    EXPECT_EQ(0, r.calls);
  }

  TEST(TcpConnector, EndpointTextAndTypes) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    std::string text = "localhost::" + std::to_string(listener.port);
    // With the third argument the first one is read as an endpoint text; the port after the double
    // colon wins over the default 5900.
    io::TcpConnector connector(text.c_str(), 5900, 100);
    Receiver r;
    connector.startConnect(&r);
    ASSERT_TRUE(runUntil(mgr, [&] { return r.calls > 0; }));
    ASSERT_NE(nullptr, r.io);
    EXPECT_EQ(text, r.io->peerEndpoint());

    // A small number after a single colon is added to the default port: 5900 + 1 = 5901, and below
    // 5900 + 2 = 5902.
    io::TcpConnector display("host:1", 5900, 100);
    EXPECT_STREQ("host", display.getHost());
    EXPECT_EQ(5901, display.getPort());
    io::TcpConnector v6("[::1]:2", 5900, 100);
    EXPECT_STREQ("::1", v6.getHost());
    EXPECT_EQ(5902, v6.getPort());
    // The form with two arguments also removes the brackets, and it does not take the colons of a
    // bare IPv6 address for a port separator.
    EXPECT_STREQ("::1", io::TcpConnector("[::1]", 1).getHost());
    EXPECT_STREQ("::1", io::TcpConnector("::1", 1).getHost());
    // 70000 does not fit into a 16-bit port, and the constructor itself refuses it.
    EXPECT_THROW(io::TcpConnector("host:70000", 5900, 100), io::EndpointInvalid);

    EXPECT_STREQ("Direct TCP", connector.connectionType(false));
    EXPECT_STREQ("Direct TCP", connector.connectionType(true));
  }

  TEST(TcpConnector, SynchronousConnect) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    io::TcpConnector connector("localhost", listener.port);
    io::Io* io = connector.connect();
    EXPECT_EQ("localhost::" + std::to_string(listener.port), io->peerEndpoint());
    EXPECT_TRUE(io->hasFlag("secureTransport"));
    io->shutdown(false, false);
    // A failed lookup is thrown with its own type here, not as a system error.
    EXPECT_THROW(io::TcpConnector("nosuchhost", 1).connect(), io::GetAddrInfoException);
  }

}
