#ifndef LIB1_IO_PROXYERROR_H
#define LIB1_IO_PROXYERROR_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"

namespace io {

  // A failed connection through a proxy: "Proxy error via %s: %s (%d)"
  // with the proxy, the detail (or the kind's name) and the kind.
  class ProxyError : public plat::Exception {
  public:
    enum Kind {
      BadConnection = 0,
      Unknown = 1,
      BadProtocol = 2,
      AuthenticationUnsupported = 3,
      AuthenticationRequired = 4,
      AuthenticationFailed = 5,
      ConnectFailed = 6,
      ConnectDenied = 7,
    };

    ProxyError(int kind, const char* proxyName, const char* detail = nullptr);
    // The copy has no cause: a cause lives only as long as its report.
    ProxyError(const ProxyError& other);
    ProxyError& operator=(const ProxyError& other);

    static const char* kindName(int kind);

    // The user's text: "Unable to connect via %1$S: %2$S" with the proxy
    // and a reason from the cause, else the given reason.
    plat::String userText(const char* reason) const;

    int kind;
    plat::String proxyName;
    // Not owned; valid only during the connectFailed call that reports it.
    const plat::Exception* cause = nullptr;

  private:
    void formatMessage(const char* format, ...) PLAT_PRINTF(2, 3);
  };

}

#endif
