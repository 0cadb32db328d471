/*
 * Checks what a TCP connection object reports about its two ends over loopback sockets: endpoint
 * texts with and without a given peer name, the secure transport flag, the fallbacks when the peer
 * can't be queried, and the texts for read errors. The tests that open sockets create an
 * FdSelectManager before the TcpIo, so that it also outlives it.
 */
#include "lib1/io/TcpIo.h"

#include "lib1/io/SocketUtil.h"

#include "tests/support/LogCapture.h"
#include "tests/lib1/io/ErrorTexts.h"
#include "tests/lib1/io/Loopback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using zortest::LogCapture;

namespace {

  TEST(TcpIo, EndpointQueries) {
    io::FdSelectManager mgr(true);
    LoopbackListener listener;
    int fd = io::IpInfo::parseNumeric("127.0.0.1", listener.port).connectSocket(SOCK_STREAM, true);
    io::TcpIo tcp(fd, true, false);
    std::string port = std::to_string(listener.port);
    EXPECT_EQ("127.0.0.1::" + port, tcp.peerEndpoint());
    EXPECT_EQ("127.0.0.1::" + port, tcp.displayName());
    tcp.setPeerName("myhost");
    // The given name replaces the address in these two texts, while resolvedPeerEndpoint and
    // peerAddress keep the numeric form.
    EXPECT_EQ("myhost::" + port, tcp.peerEndpoint());
    EXPECT_EQ("myhost::" + port, tcp.displayName());
    EXPECT_EQ("127.0.0.1::" + port, tcp.resolvedPeerEndpoint());
    EXPECT_STREQ("127.0.0.1", tcp.peerAddress());
    EXPECT_EQ(io::IpInfo(fd, true).endpointText(), std::string(tcp.myEndpoint()));
    tcp.setPeerName("::1");
    // A name that contains colons is put in brackets, or it would run into the "::" before the
    // port.
    EXPECT_EQ("[::1]::" + port, tcp.peerEndpoint());
  }

  TEST(TcpIo, SecureTransportOnlyBetweenExactLoopbackEnds) {
    io::FdSelectManager mgr(true);
    struct Case {
      const char* address;
      bool secure;
    } cases[] = {{"127.0.0.1", true}, {"127.0.0.2", false}, {"::1", true}};
    for (const Case& c : cases) {
      // The probe shows whether the host has this address family at all; if not, the case is
      // skipped before a listener is tried.
      int probe = io::createSocket(io::IpInfo::parseNumeric(c.address, 0).family(), SOCK_STREAM, 0);
      if (probe < 0) continue;
      close(probe);
      LoopbackListener listener(c.address);
      if (listener.fd < 0) continue;  // no IPv6 loopback on this host
      int fd = io::IpInfo::parseNumeric(c.address, listener.port).connectSocket(SOCK_STREAM, true);
      io::TcpIo tcp(fd, true, false);
      EXPECT_EQ(c.secure, tcp.hasFlag("secureTransport")) << c.address;
    }
  }

  TEST(TcpIo, QueriesOfABrokenSocketFallBack) {
    io::FdSelectManager mgr(true);
    int fd = io::createSocket(AF_INET, SOCK_STREAM, 0);
    io::TcpIo tcp(fd, true, true);  // never connected: no peer
    LogCapture log("TcpIo");
    EXPECT_STREQ("", tcp.peerEndpoint());
    EXPECT_STREQ("", tcp.peerAddress());
    // Without a peer the display name is made from the descriptor, so descriptor 7 gives "<fd7>".
    EXPECT_STREQ(("<fd" + std::to_string(fd) + ">").c_str(), tcp.displayName());
    EXPECT_EQ(1, log.count("peerEndpoint error: " +
                           std::string(plat::SystemException("getpeername", ENOTCONN).message), 0));
  }

  TEST(TcpIo, ErrorTexts) {
    expectErrorTexts(io::TcpIo::errorText, "read", {
        {EPIPE, "The connection was closed remotely"},
        {ECONNRESET, "The connection was closed remotely"},
        {ENETUNREACH, "No route to the host is known"},
        {EHOSTUNREACH, "No route to the host is known"},
        {ETIMEDOUT, "Timed out waiting for a response from the host computer"},
        {ECONNREFUSED, nullptr},
    });
  }

}
