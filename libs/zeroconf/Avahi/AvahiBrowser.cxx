/*
 * Browses for services of one type through Avahi and reports arrivals, removals and failure to a
 * DnsServiceBrowser::Callback. Library events enter through browserCallback, which recovers the
 * object from the user data and calls event. A failure during construction is stored in failure
 * and delivered by timerExpired, while one that comes later is delivered straight from event.
 */
#include "libs/zeroconf/Avahi/AvahiBrowser.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"
#include "lib1/plat/Utf8.h"
#include "libs/zeroconf/ZeroconfCommon.h"

namespace {

  plat::LogWriter vlog("Avahi");

  void browserCallback(AvahiServiceBrowser* b, AvahiIfIndex interface, AvahiProtocol protocol,
                       AvahiBrowserEvent event, const char* name, const char* type,
                       const char* domain, AvahiLookupResultFlags, void* userData) {
    // Nothing may unwind through the library's frames.
    try {
      static_cast<zeroconf::avahi::AvahiBrowser*>(userData)->event(b, interface, protocol, event,
                                                                    name, type, domain);
    } catch (const plat::Exception& e) {
      vlog.error("%s", e.str());
    }
  }

}

namespace zeroconf {
  namespace avahi {

    // Here 0 means any interface, while the library has its own AVAHI_IF_UNSPEC for that; other
    // indexes pass through unchanged.
    int toAvahiInterface(int interface) { return interface == 0 ? AVAHI_IF_UNSPEC : interface; }
    int fromAvahiInterface(int interface) { return interface == AVAHI_IF_UNSPEC ? 0 : interface; }
    // Protocols 0 and 1 are the same numbers on both sides. Anything else, such as 7, becomes
    // AVAHI_PROTO_UNSPEC, which is why one function serves both directions.
    int toAvahiProtocol(int protocol) {
      return protocol == 0 || protocol == 1 ? protocol : AVAHI_PROTO_UNSPEC;
    }
    int fromAvahiProtocol(int protocol) { return toAvahiProtocol(protocol); }

    AvahiBrowser::AvahiBrowser(DnsServiceBrowser::Callback* callback, const char* type,
                               const char* domain, int interface, int protocol)
      : callback(callback) {
      // On false, openClient has already stored the failure and started the timer, so there is
      // nothing more to do.
      if (!openClient()) return;
      browser = ZEROCONF_AVAHI_CALL(getApi(), avahi_service_browser_new)(
          client, toAvahiInterface(interface), toAvahiProtocol(protocol), type, domain,
          static_cast<AvahiLookupFlags>(0), browserCallback, this);
      if (!browser) failLater("avahi_service_browser_new");
    }

    // Runs before the base destructor frees the client. The order matters, because freeing an
    // Avahi client also frees the browsers still attached to it.
    AvahiBrowser::~AvahiBrowser() {
      if (browser) ZEROCONF_AVAHI_CALL(getApi(), avahi_service_browser_free)(browser);
    }

    void AvahiBrowser::event(AvahiServiceBrowser* b, AvahiIfIndex interface,
                             AvahiProtocol protocol, AvahiBrowserEvent event, const char* name,
                             const char* type, const char* domain) {
      // browser is still null until avahi_service_browser_new returns, so an event arriving during
      // that call is let through.
      if (browser && b != browser)
        plat::fatalError(
            plat::AssertionFail("!this_->browser || b == this_->browser", __FILE__, __LINE__));
      if (event == AVAHI_BROWSER_NEW || event == AVAHI_BROWSER_REMOVE) {
        if (!name || !plat::isValidUtf8(name)) {
          vlog.debug("Browsing discarded bad UTF-8: %s", name ? name : "");
          return;
        }
        plat::String fullDomain(domain ? domain : "");
        // Callbacks get the domain with its final dot: "local" becomes "local.", and "local."
        // stays as it is.
        if (!endsWithDot(fullDomain.get())) {
          plat::DString withDot(plat::DString::Fmt(), "%s.", fullDomain.get());
          fullDomain = withDot.release();
        }
        callback->serviceChanged(this, event == AVAHI_BROWSER_NEW, name, type, fullDomain.get(),
                                 fromAvahiInterface(interface), fromAvahiProtocol(protocol));
      } else if (event == AVAHI_BROWSER_FAILURE) {
        AvahiApi& api = getApi();
        // The error code is read from the client, which stays open; only the browser is freed
        // below.
        failure.reset(new AvahiException("AVAHI_BROWSER_FAILURE",
                                         ZEROCONF_AVAHI_CALL(api, avahi_client_errno)(client)));
        if (browser) ZEROCONF_AVAHI_CALL(api, avahi_service_browser_free)(browser);
        // Keeps the destructor from freeing the browser a second time.
        browser = nullptr;
        callback->browseFailed(this, *failure);
      }
    }

    // Delivers a failure recorded while constructing, once the caller is back in its event loop
    // and holds the object.
    bool AvahiBrowser::timerExpired(plat::Timer*) {
      if (failure) callback->browseFailed(this, *failure);
      return false;
    }

  }
}
