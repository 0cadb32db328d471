#ifndef LIBS_ZEROCONF_AVAHI_AVAHIBROWSER_H
#define LIBS_ZEROCONF_AVAHI_AVAHIBROWSER_H

#include "lib1/plat/Timer.h"
#include "libs/zeroconf/Avahi/AvahiCommon.h"
#include "libs/zeroconf/DnsService.h"

#include <memory>

namespace zeroconf {
  namespace avahi {

    // Number conversions between this program's interface and protocol
    // numbers and the library's.
    int toAvahiInterface(int interface);
    int fromAvahiInterface(int interface);
    int toAvahiProtocol(int protocol);
    int fromAvahiProtocol(int protocol);

    // Browses one service type with a client of its own. Construction
    // throws only when the library is missing; every later failure reaches
    // browseFailed, never from inside the constructor.
    class AvahiBrowser : public DnsServiceBrowser, public AvahiClientUser {
    public:
      AvahiBrowser(DnsServiceBrowser::Callback* callback, const char* type, const char* domain,
                   int interface, int protocol);
      ~AvahiBrowser() override;

      bool timerExpired(plat::Timer*) override;

      // The library's browse events.
      void event(AvahiServiceBrowser* b, AvahiIfIndex interface, AvahiProtocol protocol,
                 AvahiBrowserEvent event, const char* name, const char* type,
                 const char* domain);

      DnsServiceBrowser::Callback* callback;
      AvahiServiceBrowser* browser = nullptr;
    };

  }
}

#endif
