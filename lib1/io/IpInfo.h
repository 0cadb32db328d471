#ifndef LIB1_IO_IPINFO_H
#define LIB1_IO_IPINFO_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"

#include <sys/socket.h>
#include <vector>

struct addrinfo;

namespace io {

  // A failed name or address conversion, with the resolver's EAI_ code.
  class GetAddrInfoException : public plat::Exception {
  public:
    // "<operation>: '<gai_strerror text>' (<code>)".
    GetAddrInfoException(const char* operation, int code);
    // A failure reported elsewhere, with its text as received.
    static GetAddrInfoException withMessage(int code, const char* message);

    int code;

  private:
    GetAddrInfoException() : code(0) {}
  };

  // The user's text for a lookup failure: a translation by code where there
  // is one, else the exception's own message.
  plat::String getAddrInfoErrorText(const GetAddrInfoException& e);

  // One IPv4 or IPv6 socket address. The numeric texts are made on first
  // use and kept.
  class IpInfo {
  public:
    // Empty: no address at all.
    IpInfo() {}
    // A bare address of 4 or 16 bytes.
    IpInfo(const unsigned char* address, int length, int port);
    // The loopback or the any-address of family (AF_INET or AF_INET6).
    IpInfo(int port, bool loopback, int family);
    IpInfo(const struct sockaddr* address, socklen_t length);
    // The socket's own address (local) or its peer's.
    IpInfo(int fd, bool local);

    // A numeric host text (brackets allowed) without any name lookup.
    static IpInfo parseNumeric(const char* host, int port);

    bool empty() const { return addr.empty(); }
    int family() const;
    int port() const;
    bool isAny() const;
    // Exactly 127.0.0.1 or ::1.
    bool isLoopback() const;

    // The numeric host, IPv6 in brackets: "192.0.2.7", "[::1]".
    const char* hostText() const;
    // The host text, two colons and the port: "[::1]::5900".
    const char* endpointText() const;

    // The bare address bytes (4 or 16).
    const unsigned char* rawAddress(int* length) const;
    const struct sockaddr* sockaddr() const {
      return reinterpret_cast<const struct sockaddr*>(addr.data());
    }
    socklen_t len() const { return static_cast<socklen_t>(addr.length()); }

    bool operator==(const IpInfo& other) const;
    bool operator!=(const IpInfo& other) const { return !(*this == other); }

    // A socket of the address's family, connected (or connecting, when not
    // blocking) to it, or bound to it.
    int connectSocket(int type, bool blocking) const;
    int bindSocket(int type) const;

  private:
    plat::MBuf<unsigned char> addr;
    mutable plat::String endpoint;
    mutable plat::String host;
  };

  typedef std::vector<IpInfo> IpInfoList;

  bool addressListsIntersect(const IpInfoList& a, const IpInfoList& b);

  // Addresses together with the host name they were found for.
  struct NamedIpInfoList {
    NamedIpInfoList(const char* name, const IpInfoList& addresses);
    NamedIpInfoList(const char* name, const IpInfo& address);

    plat::String name;
    IpInfoList addresses;
  };

  // Thin wrappers of the system's lookup, so that every lookup passes one
  // place.
  int getAddrInfo(const char* node, const char* service, const ::addrinfo* hints,
                  ::addrinfo** result);
  void freeAddrInfo(::addrinfo* result);

  // The pair of functions the wrappers call. Tests install their own to
  // answer names without network traffic; null restores the system's.
  struct AddrInfoFns {
    int (*get)(const char*, const char*, const ::addrinfo*, ::addrinfo**);
    void (*release)(::addrinfo*);
  };
  void setAddrInfoFns(const AddrInfoFns* fns);

}

#endif
