/*
 * Resolves one service with a library object and hands over the outcome in two steps. The
 * library's callback enters event, which stores the host and port or makes a failure pending, then
 * frees the library object. The 0 ms timer later runs timerExpired, which passes the stored result
 * to the callback. A null callback means cancelled or already reported, so at most one outcome is
 * delivered.
 */
#include "libs/zeroconf/Avahi/AvahiResolver.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "libs/zeroconf/Avahi/AvahiBrowser.h"
#include "libs/zeroconf/Messages.h"
#include "libs/zeroconf/ZeroconfCommon.h"

namespace {

  plat::LogWriter avahiLog("Avahi");
  plat::LogWriter vlog("AvahiResolver");
  zeroconf::MessageCatalogue catalogue;

  void resolverCallback(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol,
                        AvahiResolverEvent event, const char*, const char*, const char*,
                        const char* hostName, const AvahiAddress*, uint16_t port,
                        AvahiStringList*, AvahiLookupResultFlags, void* userData) {
    // The caller is a C library, so an exception must end here and not unwind through its frames.
    try {
      static_cast<zeroconf::avahi::AvahiResolver*>(userData)->event(r, event, hostName, port);
    } catch (const plat::Exception& e) {
      vlog.error("%s", e.str());
    }
  }

  // A null name or a bad escape counts as having no final dot, so event appends one: "pc.local"
  // becomes "pc.local.".
  bool endsWithUnescapedDot(const char* name) {
    try {
      return zeroconf::endsWithDot(name);
    } catch (const plat::Exception&) {
      return false;
    }
  }

}

namespace zeroconf {
  namespace avahi {

    AvahiResolver::AvahiResolver(DnsServiceResolver::Callback* callback, const char* name,
                                 const char* type, const char* domain, int interface,
                                 int protocol)
      : callback(callback) {
      // The failure is already pending here; resolver stays null and the timer reports it.
      if (!openClient()) return;
      resolver = ZEROCONF_AVAHI_CALL(getApi(), avahi_service_resolver_new)(
          client, toAvahiInterface(interface), toAvahiProtocol(protocol), name, type, domain,
          AVAHI_PROTO_UNSPEC,
          static_cast<AvahiLookupFlags>(AVAHI_LOOKUP_NO_TXT | AVAHI_LOOKUP_NO_ADDRESS),
          resolverCallback, this);
      if (!resolver) failLater("avahi_service_resolver_new");
    }

    // Must run before the base destructor frees the client, because avahi_client_free also frees
    // the resolvers that belong to it.
    AvahiResolver::~AvahiResolver() { freeResolver(); }

    // Clearing the pointer lets event, cancel and the destructor each call this without freeing
    // twice.
    void AvahiResolver::freeResolver() {
      if (resolver) ZEROCONF_AVAHI_CALL(getApi(), avahi_service_resolver_free)(resolver);
      resolver = nullptr;
    }

    void AvahiResolver::cancel() {
      callback = nullptr;
      freeResolver();
    }

    void AvahiResolver::rethrowFailure() {
      if (failure) throw AvahiException(*failure);
    }

    void AvahiResolver::event(AvahiServiceResolver* r, AvahiResolverEvent event,
                              const char* host, uint16_t foundPort) {
      // A null member passes, since it is not set until avahi_service_resolver_new has returned.
      if (resolver && r != resolver)
        plat::fatalError(
            plat::AssertionFail("!this_->resolver || r == this_->resolver", __FILE__, __LINE__));
      if (event == AVAHI_RESOLVER_FOUND) {
        plat::DString name(plat::DString::Fmt(), "%s%s", host ? host : "",
                           endsWithUnescapedDot(host) ? "" : ".");
        hostName = name.release();
        avahiLog.debug("Resolved %s:%u", hostName.get(), foundPort);
        port = foundPort;
        freeResolver();
        timer.start(0);
      } else {
        // The error is taken from the client first, as the free is another library call that could
        // replace it.
        failLater("AVAHI_RESOLVER_FAILURE");
        freeResolver();
      }
    }

    bool AvahiResolver::timerExpired(plat::Timer*) {
      DnsServiceResolver::Callback* cb = callback;
      if (!cb) return false;
      // Cleared before the call out, so a second expiry reports nothing.
      callback = nullptr;
      if (!failure) {
        cb->resolved(this, hostName.get(), port);
        return false;
      }
      // Logged before the text is replaced, so the log keeps the library's wording and code.
      vlog.debug("[%s] %s", failure->typeName(), failure->str());
      if (failure->code == AVAHI_ERR_NO_DAEMON) {
        plat::String text = plat::formatStrings(PLAT_RAW_TEXT("zeroconf_error_nodaemon"), {"Avahi"});
        plat::strCopy(failure->message, text.get(), sizeof(failure->message));
      } else if (failure->code == AVAHI_ERR_TIMEOUT) {
        plat::strCopy(failure->message, PLAT_TEXT("zeroconf_error_connectiontimeout"),
                      sizeof(failure->message));
      }
      cb->resolveFailed(this, *failure);
      return false;
    }

  }
}
