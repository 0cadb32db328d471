/*
 * Builds the two texts of a proxy failure: the message, fixed at construction from proxy, detail
 * and kind, and the user's text, chosen when asked for from the cause, the kind and the caller's
 * reason. The cause is a borrowed pointer, so copying and assigning leave it out.
 */
#include "lib1/io/ProxyError.h"

#include "lib1/io/Endpoint.h"
#include "lib1/io/IpInfo.h"
#include "lib1/io/Messages.h"
#include "lib1/io/TcpAddrConnector.h"
#include "lib1/plat/Messages.h"
#include "lib1/rdr/Exception.h"

#include <cstdarg>

namespace {

  // Indexed by Kind, so the order must follow the enum, and kindName's bound must follow its last
  // value.
  const char* const kindNames[] = {
    "BadConnection", "Unknown", "BadProtocol", "AuthenticationUnsupported",
    "AuthenticationRequired", "AuthenticationFailed", "ConnectFailed", "ConnectDenied"};

  // Exists for its initialiser, which registers the translations during static initialisation.
  const bool registered = (io::registerTranslations(), true);

}

namespace io {

  ProxyError::ProxyError(int kind_, const char* name, const char* detail)
    : plat::Exception(nullptr, "ProxyError"), kind(kind_), proxyName(name) {
    // Kind 6 via "p" without a detail reads "Proxy error via p: ConnectFailed (6)".
    formatMessage("Proxy error via %s: %s (%d)", name ? name : "", detail ? detail : kindName(kind),
                  kind);
  }

  void ProxyError::formatMessage(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vformatMessage(format, ap);
    va_end(ap);
  }

  ProxyError::ProxyError(const ProxyError& other)
    : plat::Exception(other), kind(other.kind), proxyName(other.proxyName) {}

  ProxyError& ProxyError::operator=(const ProxyError& other) {
    plat::Exception::operator=(other);
    kind = other.kind;
    proxyName = other.proxyName;
    cause = nullptr;
    return *this;
  }

  const char* ProxyError::kindName(int kind) {
    if (kind < 0 || kind > ConnectDenied) return "Unknown";
    return kindNames[kind];
  }

  // The first match wins: a closed stream, a system error while reaching the proxy, a failed
  // lookup, an invalid target. A given reason outranks any other cause, whose own text serves only
  // when reason is null.
  plat::String ProxyError::userText(const char* reason) const {
    plat::String chosen;
    const plat::SystemException* system = dynamic_cast<const plat::SystemException*>(cause);
    const GetAddrInfoException* lookup = dynamic_cast<const GetAddrInfoException*>(cause);
    // A target the proxy cannot be given is told as such, whatever the kind.
    const EndpointInvalid* target = dynamic_cast<const EndpointInvalid*>(cause);
    if (dynamic_cast<const rdr::EndOfStream*>(cause)) {
      chosen = messageText("io_error_proxy_disconnected");
    } else if (kind == BadConnection && system) {
      chosen = TcpAddrConnector::errorText(*system);
      // errorText may have no text for the error; an empty one then goes into the sentence.
      if (chosen.isNull()) chosen = plat::String("");
    } else if (lookup) {
      chosen = getAddrInfoErrorText(*lookup);
    } else if (target) {
      chosen = plat::String(target->str());
    } else if (cause && !reason) {
      chosen = plat::String(cause->str());
    } else {
      chosen = plat::String(reason ? reason : "");
    }
    return plat::formatStrings(PLAT_RAW_TEXT("io_error_proxy_general"),
                               {proxyName.isNull() ? "" : proxyName.get(), chosen.get()});
  }

}
