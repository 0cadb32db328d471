/*
 * Checks the connector for a single numeric address against a loopback listener and against a port
 * that refuses. The asynchronous way only arms a timer in startConnect; connecting and reporting
 * happen in later dispatcher rounds, so the tests turn the dispatcher until the receiver was
 * called. The synchronous way returns the connection or throws. Tests that connect create their
 * dispatcher before the connectors.
 */
#include "lib1/io/TcpAddrConnector.h"

#include "lib1/io/IoConnectorMulti.h"
#include "lib1/io/TcpIo.h"

#include "tests/support/LogCapture.h"
#include "tests/lib1/io/ErrorTexts.h"
#include "tests/lib1/io/Loopback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>

using zortest::LogCapture;

namespace {

  // The start value -1 keeps a failed query from looking like either setting.
  int noDelayOf(int fd) {
    int value = -1;
    socklen_t len = sizeof(value);
    getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &len);
    return value;
  }

  TEST(TcpAddrConnector, ConnectsAfterStartReturns) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    LogCapture log("TcpAddrConnector");
    io::TcpAddrConnector connector(io::IpInfo::parseNumeric("127.0.0.1", listener.port));
    Receiver r;
    connector.startConnect(&r);
    // No report may come from inside startConnect, so a caller can finish its own setup first.
    EXPECT_EQ(0, r.calls);
    ASSERT_TRUE(runUntil(mgr, [&] { return r.calls > 0; }));
    // One more round, so that a second report would be counted.
    mgr.wait(0);
    EXPECT_EQ(1, r.calls);
    EXPECT_EQ(&connector, r.from);
    ASSERT_NE(nullptr, r.io);
    io::TcpIo* tcp = r.io->asTcpIo();
    ASSERT_NE(nullptr, tcp);
    // A direct loopback connection carries this flag.
    EXPECT_TRUE(tcp->hasFlag("secureTransport"));
    // Small writes go out at once instead of being held back to be merged.
    EXPECT_EQ(1, noDelayOf(tcp->fd));
    EXPECT_TRUE(log.has("Trying 127.0.0.1::" + std::to_string(listener.port), 100));
    EXPECT_EQ(nullptr, connector.connectionType(false));
  }

  TEST(TcpAddrConnector, RefusedPortReadsAsRefusedByHost) {
    io::FdSelectManager mgr(true);
    LogCapture log("TcpAddrConnector");
    io::TcpAddrConnector connector(io::IpInfo::parseNumeric("127.0.0.1", refusedPort()));
    Receiver r;
    connector.startConnect(&r);
    ASSERT_TRUE(runUntil(mgr, [&] { return r.calls > 0; }));
    mgr.wait(0);
    EXPECT_EQ(1, r.calls);
    EXPECT_EQ(nullptr, r.io);
    EXPECT_EQ(ECONNREFUSED, r.systemError);
    // Position 0 means the text starts with the name of the failed call.
    EXPECT_EQ(0u, r.error.find("connect: "));
    EXPECT_TRUE(log.has("[System] " + r.error, 100));
    EXPECT_STREQ("The connection was refused by the host computer",
                 io::TcpAddrConnector::errorText(plat::SystemException("connect", ECONNREFUSED)).get());
  }

  TEST(TcpAddrConnector, ErrorTexts) {
    // Both unreachable errors share one text; the nullptr entry stands for an error without a text
    // of its own.
    expectErrorTexts(io::TcpAddrConnector::errorText, "connect", {
        {ENETUNREACH, "No route to the host is known"},
        {EHOSTUNREACH, "No route to the host is known"},
        {ECONNABORTED, "The connection was refused during establishment"},
        {ETIMEDOUT, "Timed out waiting for a response from the host computer"},
        {ECONNREFUSED, "The connection was refused by the host computer"},
        {ECONNRESET, nullptr},
    });
  }

  TEST(TcpAddrConnector, CancelBeforeOrDuringConnectReportsNothing) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    io::TcpAddrConnector early(io::IpInfo::parseNumeric("127.0.0.1", listener.port));
    io::TcpAddrConnector during(io::IpInfo::parseNumeric("127.0.0.1", listener.port));
    Receiver r;
    early.startConnect(&r);
    // No dispatcher round has run yet, so this cancels while the start timer is still pending.
    early.cancel();
    during.startConnect(&r);
    mgr.wait(0);  // the start timer fires: the connect is under way
    during.cancel();
    // Enough rounds for a late report from either connector to arrive; both share the one
    // receiver.
    for (int i = 0; i < 20; i++) mgr.wait(5);
    EXPECT_EQ(0, r.calls);
    // The abandoned connection was closed: the accepted end reads its end.
    int accepted = accept(listener.fd, nullptr, nullptr);
    // The kernel had finished the connection into the backlog, so it can still be accepted after
    // the client side was closed. A read of 0 bytes is the end of the stream.
    ASSERT_GE(accepted, 0);
    char byte;
    EXPECT_EQ(0, read(accepted, &byte, 1));
    close(accepted);
  }

  TEST(TcpAddrConnector, SynchronousConnect) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    io::TcpAddrConnector connector(io::IpInfo::parseNumeric("127.0.0.1", listener.port));
    // No dispatcher round is needed: the connection is ready on return, and the caller has to shut
    // it down.
    io::Io* io = connector.connect();
    ASSERT_NE(nullptr, io->asTcpIo());
    EXPECT_TRUE(io->hasFlag("secureTransport"));
    EXPECT_EQ(1, noDelayOf(io->asTcpIo()->fd));
    io->shutdown(false, false);

    io::TcpAddrConnector refused(io::IpInfo::parseNumeric("127.0.0.1", refusedPort()));
    // With no receiver to tell, the failure comes as an exception.
    EXPECT_THROW(refused.connect(), plat::SystemException);
  }

}
