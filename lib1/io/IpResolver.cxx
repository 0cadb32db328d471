/*
 * Looks a host up with the system's resolver while the calling thread waits, and hands out
 * resolvers from one process-wide pool to callers that cannot wait. A lookup either fills the list
 * with usable addresses or throws, so success never leaves it empty.
 */
#include "lib1/io/IpResolver.h"

#include "lib1/io/IpResolverMgr.h"
#include "lib1/io/Messages.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/plat/LogWriter.h"

#include <cstdio>
#include <memory>
#include <netdb.h>

namespace {

  plat::LogWriter vlog("IpResolver");

  const bool registered = (io::registerTranslations(), true);

  struct FreeGuard {
    struct addrinfo* list;
    ~FreeGuard() { io::freeAddrInfo(list); }
  };

}

namespace io {

  void resolveHost(IpInfoList& addresses, const char* host, int port, int family) {
    initSockets();
    addresses.clear();
    char service[16];
    snprintf(service, sizeof(service), "%d", port);
    struct addrinfo hints = {};
    hints.ai_family = family;
    // With one socket type fixed, getaddrinfo does not repeat an address for each type it
    // supports.
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* list = nullptr;
    int code = getAddrInfo(host, service, &hints, &list);
    if (code != 0) throw GetAddrInfoException("getaddrinfo", code);
    // Frees the list on the throw below as well as on return.
    FreeGuard guard{list};

    for (struct addrinfo* ai = list; ai; ai = ai->ai_next) {
      int f = ai->ai_family;
      // Family 0 takes both IP families and drops others.
      bool wanted = family == 0 ? (f == AF_INET || f == AF_INET6) : f == family;
      if (!wanted || !ai->ai_addr) continue;
      addresses.push_back(IpInfo(ai->ai_addr, ai->ai_addrlen));
      vlog.debug("Resolved %s", addresses.back().endpointText());
    }
    if (addresses.empty()) {
      char operation[300];
      snprintf(operation, sizeof(operation), "getaddrinfo for host %s", host ? host : "");
      throw GetAddrInfoException(operation, EAI_ADDRFAMILY);
    }
  }

  IpResolver* getIpResolver() {
    // Made on first use, on the thread whose dispatcher serves it; gone at
    // exit.
    static std::unique_ptr<IpResolverMgr> manager(new IpResolverMgr());
    return manager->getResolver();
  }

}
