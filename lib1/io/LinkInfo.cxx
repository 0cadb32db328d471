/*
 * Lists the machine's network interfaces with their addresses, masks, flags and MTU, and finds the
 * interface and gateway that lead to a destination. The list comes from getifaddrs where both of
 * its functions can be bound, else from an ioctl for IPv4 and a proc file for IPv6. LocalAddresses
 * filters such a list down to addresses that other hosts could use. The route lookup stands apart:
 * it sends one netlink request to the kernel and searches the replies for the one that carries its
 * own port number and sequence number.
 */
#include "lib1/io/LinkInfo.h"

#include "lib1/io/SocketUtil.h"
#include "lib1/plat/DynamicFn.h"
#include "lib1/plat/LogWriter.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("LinkInfo");

  typedef int (*GetIfaddrsFn)(struct ifaddrs**);
  typedef void (*FreeIfaddrsFn)(struct ifaddrs*);

  // Bound once, kept until exit.
  plat::DynamicFn& getifaddrsFn() {
    static plat::DynamicFn fn("c[6]", "getifaddrs");
    return fn;
  }
  plat::DynamicFn& freeifaddrsFn() {
    static plat::DynamicFn fn("c[6]", "freeifaddrs");
    return fn;
  }

  // Each route query takes a new number, also when several threads ask at once, so that its reply
  // can be told from others.
  std::atomic<unsigned int> routeSequence{0};

  // A socket of family for one query, closed again unless the caller gave
  // one.
  class QuerySocket {
  public:
    // A negative descriptor asks for a socket of its own. When that fails fd stays negative, which
    // users must check.
    QuerySocket(int given, int family) : fd(given), owned(given < 0) {
      if (owned) {
        fd = io::createSocket(family, SOCK_DGRAM, 0);
        if (fd < 0) vlog.debug("%s", plat::SystemException("socket", errno).str());
      }
    }
    ~QuerySocket() { if (owned && fd >= 0) io::closeFd(fd); }
    int fd;
  private:
    bool owned;
  };

  void setRequestName(struct ifreq& req, const char* name) {
    plat::strCopy(req.ifr_name, name, sizeof(req.ifr_name));
  }

  // A missing address is passed on as null and keeps the entry. An address outside the two IP
  // families sets drop, which discards the whole entry, as for the link-layer entries that
  // getifaddrs also returns.
  const struct sockaddr* entryAddress(const struct sockaddr* sa, bool* drop) {
    if (!sa) return nullptr;
    if (sa->sa_family != AF_INET && sa->sa_family != AF_INET6) *drop = true;
    return sa;
  }

  // Relies on entryAddress having ruled out other families: whatever is not IPv4 is copied at the
  // size of an IPv6 address.
  io::IpInfo copyAddress(const struct sockaddr* sa) {
    if (!sa) return io::IpInfo();
    return io::IpInfo(sa, sa->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
  }

  // Reads at most maxDigits hex digits and moves p past them; false means there was none. For "1f"
  // the value goes from 1 to 1 * 16 + 15 = 31. Eight digits, the most used here, fit in 32 bits.
  bool readHex(const char*& p, unsigned long* value, size_t maxDigits) {
    const char* start = p;
    unsigned long v = 0;
    while (static_cast<size_t>(p - start) < maxDigits && isxdigit(static_cast<unsigned char>(*p))) {
      char c = *p++;
      // Setting bit 0x20 turns an upper-case letter into its lower-case form, so 'A' and 'a' both
      // give 10.
      v = v * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    *value = v;
    return p > start;
  }

  bool skipSpaces(const char*& p) {
    if (*p != ' ') return false;
    while (*p == ' ') p++;
    return true;
  }

  // "address index prefix scope flags name" as the kernel writes it.
  bool parseIfInet6(const char* line, unsigned char address[16], unsigned long* index,
                    unsigned long* prefix, const char** name) {
    const char* p = line;
    for (int i = 0; i < 16; i++) {
      unsigned long byte;
      const char* start = p;
      // Both digits must be there, since the 32 digits of the address have no separators and a
      // short byte would shift the rest.
      if (!readHex(p, &byte, 2) || p - start != 2) return false;
      address[i] = static_cast<unsigned char>(byte);
    }
    unsigned long scope, flags;
    // Interface indexes start at 1, so 0 marks a bad line.
    if (!skipSpaces(p) || !readHex(p, index, 8) || *index == 0) return false;
    // The limit of 128 also keeps the mask that readProcIfInet6 builds within its 16 bytes.
    if (!skipSpaces(p) || !readHex(p, prefix, 8) || *prefix > 128) return false;
    if (!skipSpaces(p) || !readHex(p, &scope, 8)) return false;
    if (!skipSpaces(p) || !readHex(p, &flags, 8)) return false;
    if (!skipSpaces(p) || !*p) return false;
    *name = p;
    return true;
  }

  // One SIOCGIF request on the named interface; a failure is logged.
  bool interfaceRequest(const char* name, int family, int fd, unsigned long request,
                        const char* label, struct ifreq& req) {
    QuerySocket s(fd, family);
    if (s.fd < 0) return false;
    memset(&req, 0, sizeof(req));
    setRequestName(req, name);
    if (ioctl(s.fd, request, &req) != 0) {
      vlog.debug("%s", plat::SystemExceptionFmt(label, errno, req.ifr_name).str());
      return false;
    }
    return true;
  }

  void throwNoReply() { throw plat::Exception("netlink error: no reply"); }

}

namespace io {

  int LinkInfo::getMtu(const char* name, int family, int fd) {
    struct ifreq req;
    // Failure gives -1, unlike getFlags, whose 0 reads as an interface that is down.
    if (!interfaceRequest(name, family, fd, SIOCGIFMTU, "SIOCGIFMTU(%s)", req)) return -1;
    return req.ifr_mtu;
  }

  int LinkInfo::getFlags(const char* name, int family, int fd) {
    struct ifreq req;
    if (!interfaceRequest(name, family, fd, SIOCGIFFLAGS, "SIOCGIFFLAGS(%s)", req)) return 0;
    // The field is a signed short; going through unsigned short keeps a set top bit from
    // spreading, so 0x8000 stays 32768.
    return static_cast<unsigned short>(req.ifr_flags);
  }

  LinkInfoList::LinkInfoList() {
    initSockets();
    if (getifaddrsFn().fn && freeifaddrsFn().fn) {
      readIfaddrs();
      return;
    }
    // Holds the latest failure, which is thrown only if neither family could be read. One readable
    // family is enough for a list.
    plat::SystemException failure("socket", 0);
    bool good = false;
    int v4 = createSocket(AF_INET, SOCK_DGRAM, 0);
    // Saved at once because the next socket call may overwrite errno.
    int v4Error = errno;
    int v6 = createSocket(AF_INET6, SOCK_DGRAM, 0);
    int v6Error = errno;
    if (v4 >= 0) {
      try {
        readIfconf(v4);
        good = true;
      } catch (plat::SystemException& e) {
        failure = e;
      }
    } else {
      failure = plat::SystemException("socket", v4Error);
    }
    if (v6 >= 0) {
      try {
        readProcIfInet6(v6);
        good = true;
      } catch (plat::SystemException& e) {
        failure = e;
      }
    } else {
      failure = plat::SystemException("socket", v6Error);
    }
    if (v4 >= 0) closeFd(v4);
    if (v6 >= 0) closeFd(v6);
    if (!good) {
      vlog.error("%s", failure.str());
      throw failure;
    }
  }

  void LinkInfoList::readIfaddrs() {
    struct ifaddrs* list = nullptr;
    if (getifaddrsFn().as<GetIfaddrsFn>()(&list) != 0)
      throw plat::SystemException("getifaddrs", errno);
    // Frees the list however the loop below ends, also when an exception leaves it.
    struct Release {
      struct ifaddrs* l;
      ~Release() { if (l) freeifaddrsFn().as<FreeIfaddrsFn>()(l); }
    } release{list};

    for (struct ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
      bool drop = false;
      const struct sockaddr* a = entryAddress(ifa->ifa_addr, &drop);
      const struct sockaddr* m = entryAddress(ifa->ifa_netmask, &drop);
      if (drop) continue;
      LinkInfo info;
      plat::strCopy(info.name, ifa->ifa_name ? ifa->ifa_name : "", sizeof(info.name));
      info.flags = static_cast<int>(ifa->ifa_flags);
      info.address = copyAddress(a);
      info.netmask = copyAddress(m);
      info.mtu = LinkInfo::getMtu(info.name, info.address.family() == AF_INET6 ? AF_INET6 : AF_INET);
      push_back(info);
    }
  }

  // SIOCGIFCONF cuts its result to the buffer without an error, so a result is accepted only if it
  // leaves room to spare. A full 640 bytes leads to a retry with 1280, then 2560; the next step,
  // 5120, exceeds the limit and throws.
  void LinkInfoList::readIfconf(int fd) {
    std::vector<char> buffer;
    struct ifconf conf;
    for (size_t size = 640;; size *= 2) {
      if (size > 4000) throw plat::SystemException("SIOCGIFCONF requested too much memory", ENOMEM);
      buffer.assign(size, 0);
      conf.ifc_len = static_cast<int>(size);
      conf.ifc_buf = buffer.data();
      if (ioctl(fd, SIOCGIFCONF, &conf) != 0) {
        if (errno != EINVAL) throw plat::SystemException("SIOCGIFCONF", errno);
        continue;
      }
      if (static_cast<size_t>(conf.ifc_len) < size) break;
    }

    size_t used = static_cast<size_t>(conf.ifc_len);
    // Stops before a partial record at the end.
    for (size_t off = 0; off + sizeof(struct ifreq) <= used; off += sizeof(struct ifreq)) {
      struct ifreq entry;
      // Copied out because the byte buffer promises no alignment for the structure.
      memcpy(&entry, buffer.data() + off, sizeof(entry));
      int family = entry.ifr_addr.sa_family;
      if (family != AF_INET && family != AF_INET6) continue;
      // The descriptor passed in is an IPv4 one, so an IPv6 entry gets a socket of its own for
      // this pass.
      QuerySocket s(family == AF_INET ? fd : -1, family);

      LinkInfo info;
      // The kernel's name field need not hold a terminator.
      memcpy(info.name, entry.ifr_name, sizeof(entry.ifr_name));
      // Needs info.name to be at least one byte longer than the kernel's field.
      info.name[sizeof(entry.ifr_name)] = '\0';
      // The request structure has room for a plain sockaddr, which is too small for an IPv6
      // address, so that one is left empty.
      if (family == AF_INET)
        info.address = IpInfo(&entry.ifr_addr, sizeof(sockaddr_in));
      info.flags = LinkInfo::getFlags(info.name, family, s.fd);
      info.mtu = LinkInfo::getMtu(info.name, family, s.fd);
      if (s.fd >= 0) {
        struct ifreq req;
        memset(&req, 0, sizeof(req));
        setRequestName(req, info.name);
        if (ioctl(s.fd, SIOCGIFNETMASK, &req) == 0) {
          // Makes the mask count as IPv4 whatever family the reply carries.
          req.ifr_netmask.sa_family = AF_INET;
          info.netmask = IpInfo(&req.ifr_netmask, sizeof(sockaddr_in));
        } else {
          vlog.debug("%s", plat::SystemExceptionFmt("SIOCGIFNETMASK(%s)", errno, req.ifr_name).str());
        }
      }
      push_back(info);
    }
  }

  // Adds one entry for each line that parses and skips the others with a log message. The
  // descriptor serves only the flag and MTU queries.
  void LinkInfoList::readProcIfInet6(int fd, const char* path) {
    FILE* f = fopen(path, "re");
    if (!f) throw plat::SystemExceptionFmt("fopen(%s)", errno, path);
    struct Close {
      FILE* f;
      ~Close() { fclose(f); }
    } closer{f};
    reserve(size() + 5);

    char line[128];
    for (;;) {
      if (!fgets(line, sizeof(line), f)) {
        // fgets returns null both at the end and on an error; only ferror tells them apart.
        if (ferror(f)) throw plat::SystemExceptionFmt("fgets(%s)", errno, path);
        return;
      }
      size_t length = strlen(line);
      // Without its newline the line did not fit in 127 characters, and the next read would take
      // its remainder for a new line.
      if (length == 0 || line[length - 1] != '\n')
        throw plat::SystemExceptionFmt("%s line too long", 0, path);
      line[length - 1] = '\0';

      unsigned char address[16];
      unsigned long index, prefix;
      const char* name;
      if (!parseIfInet6(line, address, &index, &prefix, &name)) {
        vlog.error("failed to parse /proc/net/if_inet6: %s", line);
        continue;
      }
      struct sockaddr_in6 sa = {};
      sa.sin6_family = AF_INET6;
      memcpy(&sa.sin6_addr, address, 16);
      // A link-local address has meaning only on its own link, so the interface index goes with it
      // as the scope.
      if (IN6_IS_ADDR_LINKLOCAL(&sa.sin6_addr)) sa.sin6_scope_id = static_cast<uint32_t>(index);
      struct sockaddr_in6 mask = {};
      mask.sin6_family = AF_INET6;
      unsigned char* m = reinterpret_cast<unsigned char*>(&mask.sin6_addr);
      // Whole bytes first, then the partial one. A prefix of 60 sets 7 bytes to 0xFF and the
      // eighth to 0xFF << 4, cut to 0xF0. A prefix of 128 fills all 16 and has no remainder, so
      // nothing is written past the end.
      memset(m, 0xFF, prefix / 8);
      if (prefix % 8) m[prefix / 8] = static_cast<unsigned char>(0xFF << (8 - prefix % 8));

      LinkInfo info;
      plat::strCopy(info.name, name, sizeof(info.name));
      info.address = IpInfo(reinterpret_cast<struct sockaddr*>(&sa), sizeof(sa));
      info.netmask = IpInfo(reinterpret_cast<struct sockaddr*>(&mask), sizeof(mask));
      info.flags = LinkInfo::getFlags(info.name, AF_INET6, fd);
      info.mtu = LinkInfo::getMtu(info.name, AF_INET6, fd);
      push_back(info);
    }
  }

  LocalAddresses::LocalAddresses(int family) : name("localhost") {
    try {
      LinkInfoList links;
      select(links, family);
    } catch (plat::Exception&) {
      // Failing to list the interfaces leaves an empty address list instead of an exception.
      addresses.clear();
    }
  }

  LocalAddresses::LocalAddresses(const LinkInfoList& links, int family) : name("localhost") {
    select(links, family);
  }

  void LocalAddresses::select(const LinkInfoList& links, int family) {
    for (const LinkInfo& link : links) {
      // Interfaces that are down, loopback ones and entries without an address are of no use to
      // another host.
      if (!(link.flags & IFF_UP) || (link.flags & IFF_LOOPBACK) || link.address.empty()) continue;
      if (link.address.family() == AF_INET && (family == 0 || family == AF_INET)) {
        addresses.push_back(link.address);
      } else if (link.address.family() == AF_INET6 && (family == 0 || family == AF_INET6)) {
        int n;
        const unsigned char* raw = link.address.rawAddress(&n);
        // Matches fe80::/10, which fixes the first ten bits. A second byte of 0x9A gives 0x80
        // under the mask and is link-local; 0xC0 stays 0xC0 and is not.
        bool linkLocal = raw[0] == 0xFE && (raw[1] & 0xC0) == 0x80;
        if (!linkLocal) addresses.push_back(link.address);
      }
    }
  }

  // Compares only the first two numbers of the kernel release: "3.10.0" gives 3 and 10, hence
  // false. A release that cannot be obtained or parsed also gives false.
  bool LinkInfo::netlinkUnreliable() {
    struct utsname u;
    if (uname(&u) != 0) return false;
    int major = 0, minor = 0;
    if (sscanf(u.release, "%d.%d", &major, &minor) != 2) return false;
    return major <= 1 || (major == 2 && minor <= 17);
  }

  // Fills in the interface that the kernel would send through to reach destination. The address
  // becomes the gateway's, or stays empty when the route names none, as for a host on the same
  // link. Each failure throws, so a finished object has a device name.
  LinkInfo::LinkInfo(const IpInfo& destination) {
    int addrLength = 0;
    const unsigned char* destBytes = destination.rawAddress(&addrLength);
    if (destination.family() != AF_INET && netlinkUnreliable())
      throw plat::SystemException("using fallback for broken netlink support", EACCES);

    int fd = createSocket(AF_NETLINK, SOCK_RAW, NETLINK_ROUTE);
    if (fd < 0) throw plat::SystemException("socket", errno);
    struct Close {
      int fd;
      ~Close() { closeFd(fd); }
    } closer{fd};

    struct sockaddr_nl local = {};
    local.nl_family = AF_NETLINK;
    // Binding with a port number of zero lets the kernel choose one. The getsockname call below
    // fetches it, because replies are matched against it.
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) != 0)
      throw plat::SystemException("bind", errno);
    socklen_t localLength = sizeof(local);
    if (getsockname(fd, reinterpret_cast<struct sockaddr*>(&local), &localLength) != 0)
      throw plat::SystemException("getsockname", errno);

    unsigned int seq = ++routeSequence;
    struct {
      struct nlmsghdr header;
      struct rtmsg route;
      char attributes[RTA_SPACE(16)];
    } request;
    memset(&request, 0, sizeof(request));
    // Counts only the space the address takes, not the whole array: 28 + 8 = 36 bytes for IPv4, 28
    // + 20 = 48 for IPv6.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(struct rtmsg)) + RTA_SPACE(addrLength);
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = seq;
    request.route.rtm_family = static_cast<unsigned char>(destination.family());
    // The prefix length is in bits, so 32 or 128 asks for the route to this single host.
    request.route.rtm_dst_len = static_cast<unsigned char>(addrLength * 8);
    struct rtattr* dst = reinterpret_cast<struct rtattr*>(request.attributes);
    dst->rta_type = RTA_DST;
    // The attribute's own length leaves out trailing padding, unlike the space reserved for it.
    dst->rta_len = static_cast<unsigned short>(RTA_LENGTH(addrLength));
    memcpy(RTA_DATA(dst), destBytes, addrLength);

    struct sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    struct iovec iov = {&request, request.header.nlmsg_len};
    struct msghdr msg = {};
    msg.msg_name = &kernel;
    msg.msg_namelen = sizeof(kernel);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (sendmsg(fd, &msg, 0) < 0) throw plat::SystemException("sendmsg", errno);

    alignas(struct nlmsghdr) unsigned char reply[4112];
    // The read does not wait. An interrupted read, an empty queue, a foreign sender or a datagram
    // without the wanted reply each use up one attempt, so the loop is bounded.
    for (int attempt = 0; attempt < 4; attempt++) {
      struct sockaddr_nl sender = {};
      struct iovec riov = {reply, sizeof(reply)};
      struct msghdr rmsg = {};
      rmsg.msg_name = &sender;
      rmsg.msg_namelen = sizeof(sender);
      rmsg.msg_iov = &riov;
      rmsg.msg_iovlen = 1;
      ssize_t got = recvmsg(fd, &rmsg, MSG_DONTWAIT);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) throw plat::SystemException("netlink error", got < 0 ? errno : 0);
      // The kernel sends from port number 0; messages from other processes are ignored.
      if (sender.nl_pid != 0) continue;

      size_t rest = static_cast<size_t>(got);
      const unsigned char* p = reply;
      while (rest > sizeof(struct nlmsghdr)) {
        struct nlmsghdr h;
        memcpy(&h, p, sizeof(h));
        // A length below the header size could keep the walk from advancing, and one beyond rest
        // would lead reads past the data received.
        if (h.nlmsg_len < sizeof(struct nlmsghdr) || h.nlmsg_len > rest)
          throw plat::Exception("netlink truncated");
        // Messages start on 4-byte boundaries, but the last may lack its padding. With a length of
        // 45 and 46 bytes left, the aligned 48 is cut to 46, so rest reaches 0 and does not wrap.
        size_t step = NLMSG_ALIGN(h.nlmsg_len) < rest ? NLMSG_ALIGN(h.nlmsg_len) : rest;
        if (h.nlmsg_pid != local.nl_pid || h.nlmsg_seq != seq) {
          p += step;
          rest -= step;
          continue;
        }
        if (h.nlmsg_type == NLMSG_ERROR) {
          // The header takes 16 bytes and nlmsgerr 20, so at least 36 are needed before the error
          // can be copied out.
          if (h.nlmsg_len > 35) {
            struct nlmsgerr err;
            memcpy(&err, p + NLMSG_HDRLEN, sizeof(err));
            // The kernel reports a negated errno value, so -13 becomes 13.
            throw plat::SystemException("netlink error message", -err.error);
          }
          throw plat::Exception("netlink error message");
        }
        // Requires at least 28 bytes, the header and a whole rtmsg, which also keeps the
        // subtraction for left from wrapping.
        if (h.nlmsg_type == RTM_NEWROUTE && h.nlmsg_len > NLMSG_LENGTH(sizeof(struct rtmsg)) - 1) {
          struct rtmsg rtm;
          memcpy(&rtm, p + NLMSG_HDRLEN, sizeof(rtm));
          if (rtm.rtm_family != destination.family())
            throw plat::AssertionFail("rtm->rtm_family == destination.family()", __FILE__, __LINE__);

          int oif = 0;
          bool haveOif = false;
          const unsigned char* gateway = nullptr;
          size_t attrOffset = NLMSG_LENGTH(sizeof(struct rtmsg));
          const unsigned char* a = p + attrOffset;
          size_t left = h.nlmsg_len - attrOffset;
          while (left >= sizeof(struct rtattr)) {
            struct rtattr attr;
            memcpy(&attr, a, sizeof(attr));
            // A damaged attribute ends the walk, and what was found before it is still used.
            if (attr.rta_len < sizeof(struct rtattr) || attr.rta_len > left) break;
            size_t valueLength = attr.rta_len - RTA_LENGTH(0);
            const unsigned char* value = a + RTA_LENGTH(0);
            if (attr.rta_type == RTA_OIF && valueLength == 4) {
              memcpy(&oif, value, 4);
              haveOif = true;
            } else if (attr.rta_type == RTA_GATEWAY && valueLength == static_cast<size_t>(addrLength)) {
              // Points into reply, which is not overwritten before the address is built from it
              // below.
              gateway = value;
            }
            size_t aligned = RTA_ALIGN(attr.rta_len);
            // Checked before subtracting, since the aligned length of the last attribute can
            // exceed what is left.
            if (aligned >= left) break;
            a += aligned;
            left -= aligned;
          }

          char ifname[IF_NAMESIZE + 1] = {};
          // The index must still name an interface, which may have gone since the kernel answered.
          if (!haveOif || !if_indextoname(static_cast<unsigned int>(oif), ifname))
            throw plat::Exception("netlink error: device not returned");
          plat::strCopy(name, ifname, sizeof(name));
          flags = getFlags(name, AF_INET);
          mtu = getMtu(name, AF_INET);
          if (gateway) {
            if (addrLength == 4) {
              address = IpInfo(gateway, 4, 0);
            } else {
              struct sockaddr_in6 sa = {};
              sa.sin6_family = AF_INET6;
              memcpy(&sa.sin6_addr, gateway, 16);
              // IPv6 gateways are often link-local and cannot be reached without the interface
              // they belong to.
              if (IN6_IS_ADDR_LINKLOCAL(&sa.sin6_addr)) sa.sin6_scope_id = static_cast<uint32_t>(oif);
              address = IpInfo(reinterpret_cast<struct sockaddr*>(&sa), sizeof(sa));
            }
          }
          return;
        }
        p += step;
        rest -= step;
      }
    }
    // All attempts are used up without a matching route.
    throwNoReply();
  }

}
