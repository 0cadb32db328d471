/*
 * Checks how the host's network interfaces are read and how the addresses for reaching this
 * machine are picked from them. Some tests ask the running system and rely on its loopback
 * interface lo; the others use hand-built lists or a temporary file with lines in the format of
 * /proc/net/if_inet6, so their results don't depend on the host. A default list is filled from the
 * system, while one made with Empty starts without entries, which lets a single reading method be
 * tested alone.
 */
#include "lib1/io/LinkInfo.h"

#include "lib1/io/SocketUtil.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <unistd.h>

using zortest::LogCapture;

namespace {

  // A file with the given text, removed again on destruction.
  struct TempFile {
    explicit TempFile(const std::string& text) {
      // A writable array, since mkstemp replaces the six X in place. The path can be copied only
      // after that call.
      char name[] = "/tmp/zorLinkInfoXXXXXX";
      int fd = mkstemp(name);
      path = name;
      if (fd >= 0) {
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) path.clear();
        close(fd);
      }
    }
    ~TempFile() { unlink(path.c_str()); }
    std::string path;
  };

  // Builds a list entry by hand. The name must fit into info.name, as strcpy does not check, and a
  // null address leaves the entry without one.
  io::LinkInfo link(const char* name, int flags, const char* address) {
    io::LinkInfo info;
    strcpy(info.name, name);
    info.flags = flags;
    if (address) info.address = io::IpInfo::parseNumeric(address, 0);
    return info;
  }

  std::vector<std::string> texts(const io::LocalAddresses& local) {
    std::vector<std::string> out;
    for (const io::IpInfo& a : local.addresses) out.push_back(a.hostText());
    return out;
  }

  TEST(LinkInfo, RouteToLoopbackNamesLo) {
    io::LinkInfo route(io::IpInfo::parseNumeric("127.0.0.1", 0));
    EXPECT_STREQ("lo", route.name);
    EXPECT_TRUE(route.address.empty());  // no gateway
    EXPECT_TRUE(route.netmask.empty());
    // The route was asked for by address alone, so name, flags and MTU must have been looked up
    // from the interface it leads to.
    EXPECT_TRUE(route.flags & IFF_LOOPBACK);
    EXPECT_TRUE(route.flags & IFF_UP);
    EXPECT_GT(route.mtu, 0);
  }

  TEST(LinkInfo, LocalAddressesLeaveOutLoopbackDownAndLinkLocal) {
    io::LinkInfoList links{io::LinkInfoList::Empty()};
    links.push_back(link("lo", IFF_UP | IFF_LOOPBACK, "127.0.0.1"));
    links.push_back(link("lo", IFF_UP | IFF_LOOPBACK, "::1"));
    links.push_back(link("eth0", IFF_UP, "192.0.2.5"));
    // This and the next entry lie at the two ends of the link-local range fe80::/10. febf still
    // belongs to it, because its first ten bits are those of fe80.
    links.push_back(link("eth0", IFF_UP, "fe80::1"));
    links.push_back(link("eth0", IFF_UP, "febf::1"));
    links.push_back(link("eth0", IFF_UP, "2001:db8::5"));
    // An interface can be up without having an address; such an entry must not add an empty one to
    // the result.
    links.push_back(link("eth0", IFF_UP, nullptr));
    // Flags of 0 lack IFF_UP, so this address is left out although it is an ordinary one.
    links.push_back(link("eth1", 0, "198.51.100.1"));
    links.push_back(link("eth2", IFF_UP, "203.0.113.7"));

    io::LocalAddresses any(links, 0);
    EXPECT_STREQ("localhost", any.name.get());
    // The order of the list is kept, with both families mixed when the family is 0.
    EXPECT_EQ((std::vector<std::string>{"192.0.2.5", "[2001:db8::5]", "203.0.113.7"}), texts(any));
    EXPECT_EQ((std::vector<std::string>{"192.0.2.5", "203.0.113.7"}),
              texts(io::LocalAddresses(links, AF_INET)));
    EXPECT_EQ((std::vector<std::string>{"[2001:db8::5]"}), texts(io::LocalAddresses(links, AF_INET6)));
  }

  TEST(LinkInfo, HostListHasLoopbackButLocalAddressesDoNot) {
    io::LinkInfoList links;
    bool sawLo = false;
    for (const io::LinkInfo& l : links)
      if (!strcmp(l.name, "lo") && l.address.family() == AF_INET) {
        sawLo = true;
        EXPECT_STREQ("127.0.0.1", l.address.hostText());
        EXPECT_STREQ("255.0.0.0", l.netmask.hostText());
        EXPECT_GT(l.mtu, 0);
      }
    EXPECT_TRUE(sawLo);
    // With no arguments the addresses come from the host. It may have none besides loopback, and
    // then the loop checks nothing.
    for (const io::IpInfo& a : io::LocalAddresses().addresses) {
      EXPECT_FALSE(a.isLoopback()) << a.hostText();
      int n;
      const unsigned char* raw = a.rawAddress(&n);
      // A length of 16 means IPv6. The mask 0xC0 keeps the two bits that complete the ten-bit
      // prefix: 0xBF gives 0x80 and is link-local, 0xC0 gives 0xC0 and is not.
      EXPECT_FALSE(n == 16 && raw[0] == 0xFE && (raw[1] & 0xC0) == 0x80) << a.hostText();
    }
  }

  TEST(LinkInfo, IfconfReadsIpv4Interfaces) {
    // The interface queries are ioctl calls and need an open socket, though nothing is sent
    // through it.
    int fd = io::createSocket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    io::LinkInfoList links{io::LinkInfoList::Empty()};
    links.readIfconf(fd);
    close(fd);
    bool sawLo = false;
    for (const io::LinkInfo& l : links) {
      // SIOCGIFCONF reports IPv4 addresses only on Linux, so another family here would mean a
      // misread entry.
      EXPECT_EQ(AF_INET, l.address.family());
      if (!strcmp(l.name, "lo")) {
        sawLo = true;
        EXPECT_STREQ("127.0.0.1", l.address.hostText());
        EXPECT_STREQ("255.0.0.0", l.netmask.hostText());
        EXPECT_TRUE(l.flags & IFF_LOOPBACK);
      }
    }
    EXPECT_TRUE(sawLo);
  }

  TEST(LinkInfo, ProcIfInet6Lines) {
    // The columns are address, interface index, prefix length, scope, flags and name, with the
    // numbers in hex: 40 is 64 bits and 41 is 65. Four lines are bad: one has index 0, one a
    // prefix of 81, which is 129 bits, one an address a digit short, and one no name.
    TempFile file(
      "fe800000000000000000000000000001 00000002 40 20 80     eth0\n"
      "20010db8000000000000000000000005 2 41 00 00 eth0\n"
      "00000000000000000000000000000001 01 80 10 80 lo\n"
      "20010db8000000000000000000000006 0 40 00 00 eth0\n"
      "20010db8000000000000000000000007 2 81 00 00 eth0\n"
      "20010db800000000000000000000000 2 40 00 00 eth0\n"
      "20010db8000000000000000000000008 2 40 00 00 \n");
    LogCapture log("LinkInfo");
    io::LinkInfoList links{io::LinkInfoList::Empty()};
    // There is no socket to ask with -1, so name, address and netmask must come from the line
    // alone.
    links.readProcIfInet6(-1, file.path.c_str());
    ASSERT_EQ(3u, links.size());

    EXPECT_STREQ("eth0", links[0].name);
    // Compares just the start, because what follows the percent sign depends on whether the host
    // has an interface with index 2.
    EXPECT_EQ(0u, std::string(links[0].address.hostText()).find("[fe80::1%"));
    const sockaddr_in6* scoped = reinterpret_cast<const sockaddr_in6*>(links[0].address.sockaddr());
    EXPECT_EQ(2u, scoped->sin6_scope_id);
    EXPECT_STREQ("[ffff:ffff:ffff:ffff::]", links[0].netmask.hostText());
    // 65 bits fill four groups of 16 and set the top bit of the fifth, which gives 8000.
    EXPECT_STREQ("[ffff:ffff:ffff:ffff:8000::]", links[1].netmask.hostText());
    const sockaddr_in6* global = reinterpret_cast<const sockaddr_in6*>(links[1].address.sockaddr());
    // The line has index 2 as well, but a global address needs no scope, so the index is not
    // stored in it.
    EXPECT_EQ(0u, global->sin6_scope_id);
    EXPECT_STREQ("lo", links[2].name);
    EXPECT_STREQ("[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff]", links[2].netmask.hostText());

    int skipped = 0;
    for (auto& l : log.entries())
      if (l.first == 0 && l.second.rfind("failed to parse /proc/net/if_inet6: ", 0) == 0) skipped++;
    EXPECT_EQ(4, skipped);
  }

  TEST(LinkInfo, ProcIfInet6Failures) {
    io::LinkInfoList links{io::LinkInfoList::Empty()};
    // A line this long ends the reading with an exception, while short malformed lines are logged
    // and skipped.
    TempFile longLine(std::string(200, 'a') + "\n");
    EXPECT_THROW(links.readProcIfInet6(-1, longLine.path.c_str()), plat::SystemException);
    try {
      links.readProcIfInet6(-1, "/nonexistent/if_inet6");
      FAIL();
    } catch (plat::SystemException& e) {
      // The error number of the failed call is kept beside the text, so callers can tell a missing
      // file from other failures.
      EXPECT_EQ(ENOENT, e.error);
      EXPECT_EQ(0u, std::string(e.str()).find("fopen(/nonexistent/if_inet6)"));
    }
  }

  TEST(LinkInfo, InterfaceQueriesCutNamesAndLogFailures) {
    EXPECT_GT(io::LinkInfo::getMtu("lo", AF_INET), 0);
    EXPECT_TRUE(io::LinkInfo::getFlags("lo", AF_INET) & IFF_LOOPBACK);
    LogCapture log("LinkInfo");
    // An interface name holds at most 15 characters plus the closing zero, so the query and the
    // log show nosuchinterface without its digits. Failure gives -1 for the MTU but 0 for the
    // flags.
    EXPECT_EQ(-1, io::LinkInfo::getMtu("nosuchinterface0123456789", AF_INET));
    EXPECT_EQ(0, io::LinkInfo::getFlags("nosuchinterface0123456789", AF_INET));
    EXPECT_EQ(1, log.count(plat::SystemExceptionFmt("SIOCGIFMTU(%s)", ENODEV, "nosuchinterface").str(), 100));
    EXPECT_EQ(1, log.count(plat::SystemExceptionFmt("SIOCGIFFLAGS(%s)", ENODEV, "nosuchinterface").str(), 100));
  }

}
