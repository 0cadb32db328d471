#ifndef LIBS_ZEROCONF_AVAHI_AVAHIRESOLVER_H
#define LIBS_ZEROCONF_AVAHI_AVAHIRESOLVER_H

#include "lib1/plat/String.h"
#include "lib1/plat/Timer.h"
#include "libs/zeroconf/Avahi/AvahiCommon.h"
#include "libs/zeroconf/DnsService.h"

#include <memory>

namespace zeroconf {
  namespace avahi {

    // Resolves one service to its host name and port (no addresses: the TCP
    // connector looks the name up) with a client of its own. The outcome
    // always arrives from a 0 ms timer, after the constructor returned.
    class AvahiResolver : public DnsServiceResolver, public AvahiClientUser {
    public:
      AvahiResolver(DnsServiceResolver::Callback* callback, const char* name, const char* type,
                    const char* domain, int interface, int protocol);
      ~AvahiResolver() override;

      void cancel() override;
      // Throws a copy of the pending failure, if any.
      void rethrowFailure();
      bool timerExpired(plat::Timer*) override;

      void event(AvahiServiceResolver* r, AvahiResolverEvent event, const char* hostName,
                 uint16_t port);

      DnsServiceResolver::Callback* callback;
      AvahiServiceResolver* resolver = nullptr;
      plat::String hostName;
      int port = 0;

    private:
      void freeResolver();
    };

  }
}

#endif
