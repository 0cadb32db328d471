#ifndef LIB1_IO_LINKINFO_H
#define LIB1_IO_LINKINFO_H

#include "lib1/io/IpInfo.h"
#include "lib1/plat/String.h"

#include <vector>

namespace io {

  // One address of a network interface, or the route to a destination.
  struct LinkInfo {
    LinkInfo() {}
    // The route the kernel would take to destination, by one netlink
    // query: the output interface and the gateway (address), if any.
    explicit LinkInfo(const IpInfo& destination);

    // The interface's MTU (-1 when unknown) and flags (0 when unknown), on
    // fd when it is not -1, else on a temporary datagram socket of family.
    static int getMtu(const char* name, int family, int fd = -1);
    static int getFlags(const char* name, int family, int fd = -1);

    // Kernels before 2.18 answer IPv6 route queries unreliably.
    static bool netlinkUnreliable();

    char name[128] = {};
    IpInfo address;
    IpInfo netmask;
    int flags = 0;
    int mtu = -1;
  };

  // Every address of every interface, from getifaddrs where the C library
  // has it, else from SIOCGIFCONF (IPv4) and /proc/net/if_inet6 (IPv6).
  class LinkInfoList : public std::vector<LinkInfo> {
  public:
    LinkInfoList();
    // Empty, for filling from one source.
    struct Empty {};
    explicit LinkInfoList(Empty) {}

    void readIfaddrs();
    void readIfconf(int fd);
    void readProcIfInet6(int fd, const char* path = "/proc/net/if_inet6");
  };

  // The host's own reachable addresses: those of interfaces that are up and
  // not loopback, without IPv6 link-local ones. Family 0 means both.
  class LocalAddresses {
  public:
    explicit LocalAddresses(int family = 0);
    LocalAddresses(const LinkInfoList& links, int family);

    IpInfoList addresses;
    plat::String name;

  private:
    void select(const LinkInfoList& links, int family);
  };

}

#endif
