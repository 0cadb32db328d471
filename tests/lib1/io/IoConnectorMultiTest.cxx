/*
 * Checks that a list of connectors is tried in order until one succeeds, both through
 * startConnect(), whose result reaches a receiver while the manager is waited on, and through the
 * synchronous connect(). Failures on the way are passed over; when no connector succeeds, the last
 * failure is reported, and only once. The connectors use loopback ports that either listen or
 * refuse.
 */
#include "lib1/io/IoConnectorMulti.h"

#include "lib1/io/TcpAddrConnector.h"
#include "lib1/io/TcpIo.h"

#include "tests/support/LogCapture.h"
#include "tests/lib1/io/Loopback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using zortest::LogCapture;

namespace {

  io::TcpAddrConnector* to(int port) {
    return new io::TcpAddrConnector(io::IpInfo::parseNumeric("127.0.0.1", port));
  }

  TEST(IoConnectorMulti, FirstRefusesSecondConnects) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    int refused = refusedPort();
    LogCapture log("TcpAddrConnector");
    io::IoConnectorMulti multi;
    multi.add(to(refused));
    multi.add(to(listener.port));
    Receiver r;
    multi.startConnect(&r);
    ASSERT_TRUE(runUntil(mgr, [&] { return r.calls > 0; }));
    // One more pass after the first result, so that a second call to the receiver would show in
    // the count.
    mgr.wait(0);
    EXPECT_EQ(1, r.calls);
    EXPECT_EQ(&multi, r.from);
    ASSERT_NE(nullptr, r.io);
    // IpInfo(fd, false) reads the far end of the socket, which proves that the connection goes to
    // the second port.
    EXPECT_EQ(listener.port, io::IpInfo(r.io->asFdIo()->fd, false).port());

    // The exact list fixes the order: an attempt, its failure, the next attempt. Success adds no
    // entry.
    std::vector<std::string> expected = {
      "Trying 127.0.0.1::" + std::to_string(refused),
      std::string("[System] ") + plat::SystemException("connect", ECONNREFUSED).message,
      "Trying 127.0.0.1::" + std::to_string(listener.port),
    };
    std::vector<std::string> seen;
    for (auto& l : log.entries()) seen.push_back(l.second);
    EXPECT_EQ(expected, seen);
  }

  TEST(IoConnectorMulti, AllRefuseGivesLastFailureOnce) {
    io::FdSelectManager mgr(true);
    io::IoConnectorMulti multi;
    multi.add(to(refusedPort()));
    multi.add(to(refusedPort()));
    Receiver r;
    multi.startConnect(&r);
    ASSERT_TRUE(runUntil(mgr, [&] { return r.calls > 0; }));
    for (int i = 0; i < 5; i++) mgr.wait(1);
    EXPECT_EQ(1, r.calls);
    EXPECT_EQ(ECONNREFUSED, r.systemError);

    // Synchronously the last failure reaches the caller too.
    EXPECT_THROW(multi.connect(), plat::SystemException);
  }

  TEST(IoConnectorMulti, SynchronousConnectSkipsFailures) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    io::IoConnectorMulti multi;
    multi.add(to(refusedPort()));
    multi.add(to(listener.port));
    io::Io* io = multi.connect();
    ASSERT_NE(nullptr, io);
    io->shutdown(false, false);
  }

  TEST(IoConnectorMulti, ConnectWithoutImplementationThrows) {
    struct Plain : io::IoConnectorBase {
      void stop() override {}
    } plain;
    // Plain overrides stop() and nothing else, so this call reaches the base class's own
    // connect().
    try {
      plain.connect();
      FAIL();
    } catch (plat::Exception& e) {
      EXPECT_STREQ("IoConnector::connect() not implemented", e.str());
    }
  }

}
