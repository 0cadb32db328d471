#ifndef LIBS_ZEROCONF_AVAHI_AVAHICOMMON_H
#define LIBS_ZEROCONF_AVAHI_AVAHICOMMON_H

#include "lib1/io/FdHandler.h"
#include "lib1/plat/DynamicFn.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/Timer.h"

#include <memory>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/watch.h>

namespace io { class FdManager; }

// The client library of the mDNS daemon, loaded at run time (its headers
// give the types only). Its descriptors and time-outs are served by the
// calling thread's dispatcher, so its callbacks run on the loop's thread.
namespace zeroconf {
  namespace avahi {

#define ZEROCONF_AVAHI_CLIENT_FNS(X)                                                     \
  X(avahi_client_new) X(avahi_client_free) X(avahi_client_get_state)                     \
  X(avahi_client_get_domain_name) X(avahi_client_get_host_name) X(avahi_client_errno)    \
  X(avahi_service_resolver_new) X(avahi_service_resolver_free)                           \
  X(avahi_service_browser_new) X(avahi_service_browser_free) X(avahi_entry_group_new)    \
  X(avahi_entry_group_free) X(avahi_entry_group_commit) X(avahi_entry_group_is_empty)    \
  X(avahi_entry_group_reset) X(avahi_entry_group_add_service)                            \
  X(avahi_entry_group_get_state)
#define ZEROCONF_AVAHI_COMMON_FNS(X)                                                     \
  X(avahi_strerror) X(avahi_free) X(avahi_alternative_service_name)                      \
  X(avahi_is_valid_service_type_strict) X(avahi_is_valid_service_name)                   \
  X(avahi_is_valid_domain_name) X(avahi_is_valid_host_name)

    // One binding per function; loaded only when every one was found.
    class AvahiApi {
    public:
      AvahiApi(const char* clientLibrary, const char* commonLibrary);
      AvahiApi(const AvahiApi&) = delete;
      AvahiApi& operator=(const AvahiApi&) = delete;

#define ZEROCONF_AVAHI_FIELD(f) plat::DynamicFn f;
      ZEROCONF_AVAHI_CLIENT_FNS(ZEROCONF_AVAHI_FIELD)
      ZEROCONF_AVAHI_COMMON_FNS(ZEROCONF_AVAHI_FIELD)
#undef ZEROCONF_AVAHI_FIELD

      bool loaded;
    };

    // The function of the binding with the library's own signature.
#define ZEROCONF_AVAHI_CALL(api, f) ((api).f.as<decltype(&::f)>())

    // The process's binding, made on first use and kept loaded until exit.
    AvahiApi& getApi();
    bool isLoaded();
    // Replaces the process's binding with one over other library names, for
    // tests that need the library missing.
    void replaceApi(const char* clientLibrary, const char* commonLibrary);

    // The poll table handed to every client.
    extern const AvahiPoll pollApi;

    // "<what>: <library text> (<code>)".
    class AvahiException : public plat::Exception {
    public:
      AvahiException(const char* what, int code);
      int code;
    };

    // One watch: a descriptor served by the creating thread's dispatcher.
    class AvahiHandler : public io::FdHandler {
    public:
      AvahiHandler(int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userData);
      ~AvahiHandler() override;
      void setEvents(AvahiWatchEvent events);

      void processReadable() override { dispatch(AVAHI_WATCH_IN); }
      void processWritable() override { dispatch(AVAHI_WATCH_OUT); }
      void fdManagerDestroyed() override;

      io::FdManager* manager;
      bool readInterest = false;
      bool writeInterest = false;
      AvahiWatchCallback callback;
      void* userData;
      AvahiWatchEvent inProgress = static_cast<AvahiWatchEvent>(0);

    private:
      void dispatch(AvahiWatchEvent event);
      // Cleared when the callback freed this watch.
      bool* alive = nullptr;
    };

    // One time-out on the creating thread's timers; it fires once.
    class AvahiTimer : public plat::Timer::Callback {
    public:
      AvahiTimer(const struct timeval* tv, AvahiTimeoutCallback callback, void* userData);
      void update(const struct timeval* tv);
      bool timerExpired(plat::Timer*) override;

      plat::Timer timer;
      AvahiTimeoutCallback callback;
      void* userData;
    };

    // What a browser and a resolver share: a client of their own and a
    // failure that waits for a 0 ms timer, so that nothing is reported from
    // inside a constructor.
    class AvahiClientUser : public plat::Timer::Callback {
    public:
      AvahiClientUser() : timer(this) {}
      // Frees the client; the subclass frees its own objects first.
      ~AvahiClientUser() override;

      // Throws "Avahi library not found"; false when the client could not
      // be made (the failure is then pending).
      bool openClient();
      // Makes the failure of what with the client's error pending.
      void failLater(const char* what);

      AvahiClient* client = nullptr;
      std::unique_ptr<AvahiException> failure;
      plat::Timer timer;
    };

    // Milliseconds from now to an absolute wall-clock time, rounded up and
    // kept within 0..INT_MAX.
    int msUntil(const struct timeval& tv);

  }
}

#endif
