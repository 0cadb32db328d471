/*
 * Holds IPv4 and IPv6 addresses in the layout the socket calls take, and converts them to and from
 * raw bytes, numeric text and live sockets. The constructors fill addr with a sockaddr_in or
 * sockaddr_in6, and the accessors and socket methods read it back according to its family. Host
 * and endpoint texts are made on first request and kept. Lookups go through getAddrInfo and
 * freeAddrInfo, whose functions can be replaced at run time.
 */
#include "lib1/io/IpInfo.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/Messages.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/LogWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("IpInfo");
  plat::LogWriter socketLog("SocketUtil");

  // Runs registerTranslations during static initialization; the comma expression only supplies a
  // value for the constant.
  const bool registered = (io::registerTranslations(), true);

  // Read by resolver threads too.
  std::atomic<const io::AddrInfoFns*> addrInfoFns{nullptr};

  // The cast checks nothing, so callers test the family first.
  const struct sockaddr_in6* asV6(const unsigned char* a) {
    return reinterpret_cast<const struct sockaddr_in6*>(a);
  }
  const struct sockaddr_in* asV4(const unsigned char* a) {
    return reinterpret_cast<const struct sockaddr_in*>(a);
  }

  // Closes the descriptor unless released, so that a throwing step leaves
  // nothing open.
  struct FdGuard {
    explicit FdGuard(int fd) : fd(fd) {}
    ~FdGuard() { if (fd >= 0) io::closeFd(fd); }
    // Hands the descriptor to the caller; the -1 left behind turns the destructor into a no-op.
    int release() { int f = fd; fd = -1; return f; }
    int fd;
  };

}

namespace io {

  GetAddrInfoException::GetAddrInfoException(const char* operation, int code_)
    : plat::Exception(nullptr, "GetAddrInfo"), code(code_) {
    snprintf(message, sizeof(message), "%s: '%s' (%d)", operation, gai_strerror(code_), code_);
    // The fixed buffer may have cut the text in the middle of a UTF-8 sequence.
    plat::utf8TrimPartial(message, sizeof(message));
  }

  // For failures that come with their own text instead of one from gai_strerror. A null text gives
  // an empty message.
  GetAddrInfoException GetAddrInfoException::withMessage(int code, const char* text) {
    GetAddrInfoException e;
    e.setType("GetAddrInfo");
    e.code = code;
    plat::strCopy(e.message, text ? text : "", sizeof(e.message));
    plat::utf8TrimPartial(e.message, sizeof(e.message));
    return e;
  }

  plat::String getAddrInfoErrorText(const GetAddrInfoException& e) {
    // Three lookup failures have message texts of their own; other codes fall back to the text
    // stored in the exception.
    switch (e.code) {
    case EAI_NONAME: return messageText("io_error_eai_noname");
    case EAI_AGAIN: return messageText("io_error_eai_again");
    case EAI_NODATA: return messageText("io_error_eai_nodata");
    default: return plat::String(e.str());
    }
  }

  IpInfo::IpInfo(const unsigned char* address, int length, int port) {
    plat::MBuf<unsigned char> binAddr(address, length);
    // The length decides the family: 4 bytes make an IPv4 address, 16 an IPv6 one.
    PLAT_ASSERT(binAddr.length() == 4 || ((binAddr.length()) == 16));
    initSockets();
    if (length == 4) {
      struct sockaddr_in sa = {};
      sa.sin_family = AF_INET;
      // The cast keeps the low 16 bits and htons puts them in network order: port 80 is stored as
      // the bytes 00 50, and 65616 would be stored as 80 too.
      sa.sin_port = htons(static_cast<uint16_t>(port));
      memcpy(&sa.sin_addr, address, 4);
      addr.assign(reinterpret_cast<unsigned char*>(&sa), sizeof(sa));
    } else {
      struct sockaddr_in6 sa = {};
      sa.sin6_family = AF_INET6;
      sa.sin6_port = htons(static_cast<uint16_t>(port));
      memcpy(&sa.sin6_addr, address, 16);
      addr.assign(reinterpret_cast<unsigned char*>(&sa), sizeof(sa));
    }
  }

  IpInfo::IpInfo(int port, bool loopback, int family) {
    initSockets();
    if (family == AF_INET) {
      struct sockaddr_in sa = {};
      sa.sin_family = AF_INET;
      sa.sin_port = htons(static_cast<uint16_t>(port));
      // The INADDR constants are in host byte order and need htonl, while the in6addr ones below
      // are already in network order.
      sa.sin_addr.s_addr = htonl(loopback ? INADDR_LOOPBACK : INADDR_ANY);
      addr.assign(reinterpret_cast<unsigned char*>(&sa), sizeof(sa));
    } else if (family == AF_INET6) {
      struct sockaddr_in6 sa = {};
      sa.sin6_family = AF_INET6;
      sa.sin6_port = htons(static_cast<uint16_t>(port));
      sa.sin6_addr = loopback ? in6addr_loopback : in6addr_any;
      addr.assign(reinterpret_cast<unsigned char*>(&sa), sizeof(sa));
    } else {
      throw plat::AssertionFail("family == 2 || ((family) == 10)", __FILE__, __LINE__);
    }
  }

  IpInfo::IpInfo(const struct sockaddr* address, socklen_t len) {
    initSockets();
    int f = address->sa_family;
    if (f != AF_INET && f != AF_INET6)
      throw plat::AssertionFail("family() == 2 || ((family()) == 10)", __FILE__, __LINE__);
    if (len != sizeof(sockaddr_in) && len != sizeof(sockaddr_in6))
      throw plat::AssertionFail("len == sizeof(sockaddr_in) || ((len) == sizeof(sockaddr_in6))",
                                __FILE__, __LINE__);
    // The family fixes the layout: a length of the other family's size
    // would read past the address or misplace the port.
    if (len != (f == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6)))
      throw plat::AssertionFail("len == sizeof(sockaddr_in) || ((len) == sizeof(sockaddr_in6))",
                                __FILE__, __LINE__);
    addr.assign(reinterpret_cast<const unsigned char*>(address), static_cast<int>(len));
  }

  IpInfo::IpInfo(int fd, bool local) {
    initSockets();
    // Has room for either family. slen goes in as the capacity and comes back as the size of the
    // address found.
    struct sockaddr_storage ss = {};
    socklen_t slen = sizeof(ss);
    if (local) {
      if (getsockname(fd, reinterpret_cast<struct sockaddr*>(&ss), &slen) != 0)
        throw plat::SystemException("getsockname", errno);
    } else {
      if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&ss), &slen) != 0)
        throw plat::SystemException("getpeername", errno);
    }
    // Descriptors of other kinds, such as Unix domain sockets, get past the calls above and are
    // rejected here.
    if (ss.ss_family != AF_INET && ss.ss_family != AF_INET6)
      throw plat::AssertionFail("family() == 2 || ((family()) == 10)", __FILE__, __LINE__);
    if (slen != (ss.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6)))
      throw plat::AssertionFail("slen == sizeof(sockaddr_in) || ((slen) == sizeof(sockaddr_in6))",
                                __FILE__, __LINE__);
    addr.assign(reinterpret_cast<unsigned char*>(&ss), static_cast<int>(slen));
  }

  IpInfo IpInfo::parseNumeric(const char* hostText, int port) {
    initSockets();
    plat::String bare = unbracketHost(hostText);
    char service[16];
    snprintf(service, sizeof(service), "%d", port);
    struct addrinfo hints = {};
    // With this flag getaddrinfo fails on a host name instead of asking a resolver, so only
    // literal addresses get through.
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    struct addrinfo* result = nullptr;
    int code = getAddrInfo(bare.isNull() ? "" : bare.get(), service, &hints, &result);
    if (code != 0) throw GetAddrInfoException("getaddrinfo", code);
    // Frees the list even when the IpInfo constructor throws. On success the returned object is
    // built before this destructor runs.
    struct FreeGuard {
      struct addrinfo* r;
      ~FreeGuard() { freeAddrInfo(r); }
    } guard{result};
    return IpInfo(result->ai_addr, result->ai_addrlen);
  }

  int IpInfo::family() const { return empty() ? AF_UNSPEC : sockaddr()->sa_family; }

  int IpInfo::port() const {
    if (empty()) return 0;
    if (family() == AF_INET) return ntohs(asV4(addr.data())->sin_port);
    return ntohs(asV6(addr.data())->sin6_port);
  }

  // The pointer leads into this object's own buffer, so it must not be used after the object is
  // gone. The bytes are in network order.
  const unsigned char* IpInfo::rawAddress(int* length) const {
    if (empty()) {
      *length = 0;
      return nullptr;
    }
    if (family() == AF_INET) {
      *length = 4;
      return reinterpret_cast<const unsigned char*>(&asV4(addr.data())->sin_addr);
    }
    *length = 16;
    return reinterpret_cast<const unsigned char*>(&asV6(addr.data())->sin6_addr);
  }

  bool IpInfo::isAny() const {
    int n;
    const unsigned char* a = rawAddress(&n);
    // An empty object has no address at all, which is not the same as the all-zero wildcard.
    if (!n) return false;
    for (int i = 0; i < n; i++)
      if (a[i]) return false;
    return true;
  }

  // An empty object has family AF_UNSPEC and falls through to false. For IPv4 only the single
  // INADDR_LOOPBACK address matches, not the rest of the 127 block.
  bool IpInfo::isLoopback() const {
    if (family() == AF_INET) return ntohl(asV4(addr.data())->sin_addr.s_addr) == INADDR_LOOPBACK;
    if (family() == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&asV6(addr.data())->sin6_addr);
    return false;
  }

  // Formats the address on the first call and keeps the text, so the returned pointer belongs to
  // this object. An empty object throws.
  const char* IpInfo::hostText() const {
    if (host.isNull()) {
      if (empty()) throw GetAddrInfoException("getnameinfo", EAI_FAMILY);
      char buffer[1025];
      // NI_NUMERICHOST formats the bytes without a name lookup, so this does not wait for a
      // resolver.
      int code = getnameinfo(sockaddr(), len(), buffer, sizeof(buffer), nullptr, 0, NI_NUMERICHOST);
      if (code != 0) throw GetAddrInfoException("getnameinfo", code);
      host = bracketHost(buffer);
    }
    return host;
  }

  const char* IpInfo::endpointText() const {
    // Relies on hostText, so an empty object throws here too.
    if (endpoint.isNull()) endpoint = formatEndpoint(hostText(), port(), -1, -1);
    return endpoint;
  }

  bool IpInfo::operator==(const IpInfo& other) const {
    if (port() != other.port()) return false;
    int n, m;
    const unsigned char* a = rawAddress(&n);
    const unsigned char* b = other.rawAddress(&m);
    // Different lengths mean different families, so an IPv4 address does not equal its IPv4-mapped
    // IPv6 form. Testing n first keeps memcmp away from the null pointers of two empty objects,
    // which compare equal.
    if (n != m || (n && memcmp(a, b, n) != 0)) return false;
    if (family() == AF_INET6) {
      const struct sockaddr_in6* x = asV6(addr.data());
      const struct sockaddr_in6* y = asV6(other.addr.data());
      // The same link-local address can exist on several interfaces, and the scope id tells them
      // apart.
      return x->sin6_flowinfo == y->sin6_flowinfo && x->sin6_scope_id == y->sin6_scope_id;
    }
    return true;
  }

  int IpInfo::connectSocket(int type, bool blocking) const {
    FdGuard fd(createSocket(family(), type, 0));
    if (fd.fd < 0) throw plat::SystemException("socket", errno);
    // Has to come before the connect, which would otherwise wait for the peer.
    if (!blocking) setBlocking(fd.fd, false);
    // The qualifier is needed because the member of the same name hides the free function.
    io::connectSocket(fd.fd, sockaddr(), len());
    // From here the caller owns the descriptor; a throw in an earlier step closes it through the
    // guard.
    return fd.release();
  }

  int IpInfo::bindSocket(int type) const {
    FdGuard fd(createSocket(family(), type, 0));
    if (fd.fd < 0) throw plat::SystemException("socket", errno);
    // Both options must be set before bind to affect it. SO_REUSEADDR lets a restarted server take
    // its port again while old connections are still in TIME_WAIT.
    int one = 1;
    if (type == SOCK_STREAM &&
        setsockopt(fd.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0)
      throw plat::SystemException("setsockopt", errno);
    // Keeps IPv4 traffic off the IPv6 socket, so that an IPv4 socket can bind the same port beside
    // it. A failure is only logged and the bind still goes ahead.
    if (family() == AF_INET6 &&
        setsockopt(fd.fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof(one)) != 0)
      socketLog.debug("%s", plat::SystemException("setsockopt(IPV6_V6ONLY)", errno).str());
    // With port 0 the kernel picks a free port, which IpInfo(fd, true) can read back.
    if (bind(fd.fd, sockaddr(), len()) != 0) throw plat::SystemException("bind", errno);
    return fd.release();
  }

  bool addressListsIntersect(const IpInfoList& a, const IpInfoList& b) {
    // Equality includes the port, so the same host under two different ports does not count as a
    // match.
    for (const IpInfo& x : a)
      for (const IpInfo& y : b)
        if (x == y) return true;
    return false;
  }

  NamedIpInfoList::NamedIpInfoList(const char* n, const IpInfoList& list)
    : name(bracketHost(n)), addresses(list) {}

  NamedIpInfoList::NamedIpInfoList(const char* n, const IpInfo& address)
    : name(bracketHost(n)), addresses(1, address) {}

  int getAddrInfo(const char* node, const char* service, const struct addrinfo* hints,
                  struct addrinfo** result) {
    // Loaded once, so that the null test and the call use the same table even if another thread
    // replaces it in between.
    const AddrInfoFns* fns = addrInfoFns.load();
    return fns ? fns->get(node, service, hints, result) : getaddrinfo(node, service, hints, result);
  }

  void freeAddrInfo(struct addrinfo* result) {
    if (!result) return;
    const AddrInfoFns* fns = addrInfoFns.load();
    if (fns)
      fns->release(result);
    else
      freeaddrinfo(result);
  }

  // Keeps only the pointer, so the table must outlive its use; null goes back to the system
  // functions. Change it only while no result is outstanding, because freeAddrInfo releases with
  // the table set at that moment, not the one that made the list.
  void setAddrInfoFns(const AddrInfoFns* fns) { addrInfoFns.store(fns); }

}
