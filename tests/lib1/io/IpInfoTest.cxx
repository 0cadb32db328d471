/*
 * Checks the value type for socket addresses: building it from numeric text, raw bytes, a sockaddr
 * or an open socket, and reading back its family, port and printed form. Comparison, the texts for
 * lookup errors and real loopback sockets are covered too. No test depends on a name server, since
 * parseNumeric() takes numeric text and has to fail on a real name.
 */
#include "lib1/io/IpInfo.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/SocketUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

  TEST(IpInfo, NumericTexts) {
    io::IpInfo v4 = io::IpInfo::parseNumeric("192.0.2.7", 5900);
    EXPECT_EQ(AF_INET, v4.family());
    EXPECT_EQ(5900, v4.port());
    EXPECT_STREQ("192.0.2.7", v4.hostText());
    EXPECT_STREQ("192.0.2.7::5900", v4.endpointText());
    // Both spellings give the bracketed text, which keeps the colons of the address apart from the
    // "::" before the port.
    for (const char* text : {"::1", "[::1]"}) {
      io::IpInfo v6 = io::IpInfo::parseNumeric(text, 5900);
      EXPECT_EQ(AF_INET6, v6.family());
      EXPECT_STREQ("[::1]", v6.hostText());
      EXPECT_STREQ("[::1]::5900", v6.endpointText());
    }
    io::IpInfo copy = v4;
    EXPECT_STREQ("192.0.2.7::5900", copy.endpointText());
    // A bracket that is never closed is a malformed endpoint and gets another exception type than
    // a name that is not numeric.
    EXPECT_THROW(io::IpInfo::parseNumeric("[::1", 0), io::EndpointInvalid);
  }

  TEST(IpInfo, NonNumericHostIsNoSuchHost) {
    try {
      io::IpInfo::parseNumeric("myhost", 1);
      FAIL();
    } catch (io::GetAddrInfoException& e) {
      EXPECT_EQ(EAI_NONAME, e.code);
      EXPECT_STREQ("GetAddrInfo", e.typeName());
      // The -2 is glibc's value for EAI_NONAME, so this text holds where that library is used.
      std::string expected = std::string("getaddrinfo: '") + gai_strerror(EAI_NONAME) + "' (-2)";
      EXPECT_EQ(expected, e.str());
      EXPECT_STREQ("No such host is known", io::getAddrInfoErrorText(e).get());
    }
  }

  TEST(IpInfo, ErrorTextsByCode) {
    EXPECT_STREQ("Temporary name lookup failure",
                 io::getAddrInfoErrorText(io::GetAddrInfoException("x", EAI_AGAIN)).get());
    EXPECT_STREQ("The requested name does not have an IP address",
                 io::getAddrInfoErrorText(io::GetAddrInfoException("x", EAI_NODATA)).get());
    // No fixed text replaces the message for code -9, so it comes through as it was given.
    io::GetAddrInfoException other = io::GetAddrInfoException::withMessage(-9, "as received");
    EXPECT_EQ(-9, other.code);
    EXPECT_STREQ("as received", io::getAddrInfoErrorText(other).get());
  }

  TEST(IpInfo, LoopbackAnyAndEquality) {
    struct Case {
      const char* text;
      bool loopback;
    } cases[] = {{"127.0.0.1", true}, {"::1", true}, {"127.0.0.2", false},
                 {"::ffff:127.0.0.1", false}, {"192.0.2.1", false}};
    for (const Case& c : cases)
      EXPECT_EQ(c.loopback, io::IpInfo::parseNumeric(c.text, 1).isLoopback()) << c.text;

    // The second argument chooses between the family's wildcard address (false) and its loopback
    // address (true).
    EXPECT_TRUE(io::IpInfo(0, false, AF_INET).isAny());
    EXPECT_TRUE(io::IpInfo(0, false, AF_INET6).isAny());
    EXPECT_EQ(io::IpInfo::parseNumeric("127.0.0.1", 7), io::IpInfo(7, true, AF_INET));
    EXPECT_EQ(io::IpInfo::parseNumeric("::1", 7), io::IpInfo(7, true, AF_INET6));
    EXPECT_THROW(io::IpInfo(7, true, AF_UNIX), plat::AssertionFail);

    EXPECT_NE(io::IpInfo::parseNumeric("127.0.0.1", 7), io::IpInfo::parseNumeric("127.0.0.1", 8));
    EXPECT_NE(io::IpInfo::parseNumeric("127.0.0.1", 7), io::IpInfo::parseNumeric("::1", 7));
    io::IpInfo a = io::IpInfo::parseNumeric("fe80::1", 7);
    struct sockaddr_in6 scoped;
    memcpy(&scoped, a.sockaddr(), sizeof(scoped));
    // A link-local address can exist on several interfaces, and the scope id tells which one is
    // meant. So b differs from a although address bytes and port are the same.
    scoped.sin6_scope_id = 3;
    io::IpInfo b(reinterpret_cast<struct sockaddr*>(&scoped), sizeof(scoped));
    EXPECT_NE(a, b);

    // x and y differ in their first entry but share a, and one common entry is enough. z holds
    // only b, which the scope id keeps apart from a.
    io::IpInfoList x{io::IpInfo::parseNumeric("192.0.2.1", 1), a};
    io::IpInfoList y{io::IpInfo::parseNumeric("192.0.2.2", 1), a};
    io::IpInfoList z{b};
    EXPECT_TRUE(io::addressListsIntersect(x, y));
    EXPECT_FALSE(io::addressListsIntersect(x, z));
  }

  TEST(IpInfo, RawAddressesAndBadSocketAddresses) {
    const unsigned char v4[4] = {192, 0, 2, 9};
    io::IpInfo info(v4, 4, 80);
    int n = 0;
    const unsigned char* raw = info.rawAddress(&n);
    ASSERT_EQ(4, n);
    EXPECT_EQ(0, memcmp(v4, raw, 4));
    EXPECT_STREQ("192.0.2.9::80", info.endpointText());

    struct sockaddr_in6 six = {};
    six.sin6_family = AF_INET6;
    // An IPv6 family with an IPv4-sized length would read past the bytes.
    EXPECT_THROW(io::IpInfo(reinterpret_cast<struct sockaddr*>(&six), sizeof(sockaddr_in)),
                 plat::AssertionFail);
    // The length now fits an IPv6 address, so the family alone has to cause the failure.
    six.sin6_family = AF_UNIX;
    EXPECT_THROW(io::IpInfo(reinterpret_cast<struct sockaddr*>(&six), sizeof(six)),
                 plat::AssertionFail);
  }

  TEST(IpInfo, SocketEndsAndConnectFailure) {
    // Port 0 lets the kernel pick a free port, which is read back from the bound socket below, so
    // the test needs no fixed port.
    io::IpInfo any(0, true, AF_INET);
    int listener = any.bindSocket(SOCK_STREAM);
    ASSERT_EQ(0, listen(listener, 1));
    EXPECT_FALSE(io::getInheritable(listener));
    io::IpInfo bound(listener, true);
    EXPECT_TRUE(bound.isLoopback());
    ASSERT_NE(0, bound.port());

    // This succeeds without an accept() because the kernel completes the handshake for a
    // connection waiting in the listen queue.
    int client = bound.connectSocket(SOCK_STREAM, true);
    // false asks for the far end, which for the client is the listener's own address and port.
    io::IpInfo peer(client, false);
    EXPECT_EQ(bound, peer);
    close(client);
    close(listener);

    // Nothing listens on the port any more.
    try {
      bound.connectSocket(SOCK_STREAM, true);
      FAIL();
    } catch (plat::SystemException& e) {
      EXPECT_EQ(ECONNREFUSED, e.error);
    }
    EXPECT_THROW(io::IpInfo(-1, true), plat::SystemException);
  }

  TEST(IpInfo, NamedListBracketsName) {
    io::NamedIpInfoList named("::1", io::IpInfo(5, true, AF_INET6));
    EXPECT_STREQ("[::1]", named.name.get());
    EXPECT_EQ(1u, named.addresses.size());
  }

}
