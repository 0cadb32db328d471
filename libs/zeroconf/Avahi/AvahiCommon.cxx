/*
 * Binds the Avahi client functions at run time and runs that library on this program's own
 * descriptors and timers. AvahiProvider creates browsers and resolvers; the AvahiClientUser base
 * opens a client with pollApi, through which the library asks for watches and time-outs. These are
 * AvahiHandler and AvahiTimer objects behind the library's opaque pointer types. Library calls go
 * through the shared table from getApi, which is bound on first use, and openClient refuses to go
 * on unless every function in it was found.
 */
#include "libs/zeroconf/Avahi/AvahiCommon.h"

#include "lib1/io/FdManager.h"
#include "libs/zeroconf/Avahi/AvahiBrowser.h"
#include "libs/zeroconf/Avahi/AvahiResolver.h"
#include "libs/zeroconf/DnsService.h"

#include <climits>
#include <memory>
#include <mutex>
#include <vector>
#include <sys/time.h>

namespace {

  using namespace zeroconf::avahi;

  const char clientLibrary[] = "avahi-client,avahi-client[3]";
  const char commonLibrary[] = "avahi-common,avahi-common[3]";

  // Bindings are never unloaded: the message-bus library under the client
  // keeps process-wide state that must outlive every client, up to exit.
  AvahiApi*& apiHolder() {
    static AvahiApi* api = nullptr;
    return api;
  }

  // The library leaves AvahiWatch undefined for the poll implementation to fill, so the pointer is
  // simply a cast AvahiHandler. It is owned by the library until watchFree.
  AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent events,
                       AvahiWatchCallback callback, void* userData) {
    return reinterpret_cast<AvahiWatch*>(new AvahiHandler(fd, events, callback, userData));
  }
  void watchUpdate(AvahiWatch* w, AvahiWatchEvent events) {
    reinterpret_cast<AvahiHandler*>(w)->setEvents(events);
  }
  // Returns the events being dispatched now, not the ones asked for; dispatch sets and restores
  // them.
  AvahiWatchEvent watchGetEvents(AvahiWatch* w) {
    return reinterpret_cast<AvahiHandler*>(w)->inProgress;
  }
  void watchFree(AvahiWatch* w) { delete reinterpret_cast<AvahiHandler*>(w); }

  // A null tv makes a time-out that is not armed until timeoutUpdate gives it a time.
  AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv,
                           AvahiTimeoutCallback callback, void* userData) {
    return reinterpret_cast<AvahiTimeout*>(new AvahiTimer(tv, callback, userData));
  }
  void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv) {
    reinterpret_cast<AvahiTimer*>(t)->update(tv);
  }
  void timeoutFree(AvahiTimeout* t) { delete reinterpret_cast<AvahiTimer*>(t); }

  class AvahiProvider : public zeroconf::DnsServiceProvider {
  public:
    AvahiProvider() { current = this; }
    ~AvahiProvider() override {
      // Leaves current alone if another provider has taken over since.
      if (current == this) current = nullptr;
    }
    bool isLoaded() override { return zeroconf::avahi::isLoaded(); }
    zeroconf::DnsServiceBrowser* createBrowser(zeroconf::DnsServiceBrowser::Callback* callback,
                                               const char* type, const char* domain,
                                               int interface, int protocol) override {
      return new AvahiBrowser(callback, type, domain, interface, protocol);
    }
    zeroconf::DnsServiceResolver* createResolver(zeroconf::DnsServiceResolver::Callback* callback,
                                                 const char* name, const char* type,
                                                 const char* domain, int interface,
                                                 int protocol) override {
      return new AvahiResolver(callback, name, type, domain, interface, protocol);
    }
  };

  // Constructing this object at start-up is what makes the provider current.
  AvahiProvider provider;

}

namespace zeroconf {
  namespace avahi {

// Each name in the function lists becomes an initialiser f(lib, "f") with a trailing comma, which
// is why loaded(false) has to close the constructor's list.
#define ZEROCONF_AVAHI_INIT(lib, f) f(lib, #f),
#define ZEROCONF_AVAHI_CLIENT_INIT(f) ZEROCONF_AVAHI_INIT(clientLibrary, f)
#define ZEROCONF_AVAHI_COMMON_INIT(f) ZEROCONF_AVAHI_INIT(commonLibrary, f)
#define ZEROCONF_AVAHI_FOUND(f) && f.fn
    AvahiApi::AvahiApi(const char* clientLibrary, const char* commonLibrary)
      : ZEROCONF_AVAHI_CLIENT_FNS(ZEROCONF_AVAHI_CLIENT_INIT)
        ZEROCONF_AVAHI_COMMON_FNS(ZEROCONF_AVAHI_COMMON_INIT) loaded(false) {
      // Expands to true && a.fn && b.fn and so on, so a single function not found leaves loaded
      // false.
      loaded = true ZEROCONF_AVAHI_CLIENT_FNS(ZEROCONF_AVAHI_FOUND)
          ZEROCONF_AVAHI_COMMON_FNS(ZEROCONF_AVAHI_FOUND);
    }
#undef ZEROCONF_AVAHI_INIT
#undef ZEROCONF_AVAHI_CLIENT_INIT
#undef ZEROCONF_AVAHI_COMMON_INIT
#undef ZEROCONF_AVAHI_FOUND

    // The null test inside matters only for the first call; later calls return whatever table
    // apiHolder points to, including one set by replaceApi.
    AvahiApi& getApi() {
      static std::once_flag once;
      std::call_once(once, [] {
        if (!apiHolder()) apiHolder() = new AvahiApi(clientLibrary, commonLibrary);
      });
      return *apiHolder();
    }

    bool isLoaded() { return getApi().loaded; }

    // Null selects the default library name. The old table is kept for good, since references
    // handed out by getApi may still be in use.
    void replaceApi(const char* client, const char* common) {
      // Uses up the once flag first, so that there is an old table to keep.
      getApi();
      static std::vector<AvahiApi*>* replaced = new std::vector<AvahiApi*>;
      replaced->push_back(apiHolder());
      apiHolder() = new AvahiApi(client ? client : clientLibrary, common ? common : commonLibrary);
    }

    const AvahiPoll pollApi = {nullptr,    watchNew,   watchUpdate,   watchGetEvents,
                               watchFree,  timeoutNew, timeoutUpdate, timeoutFree};

    // Must work with the library missing, so avahi_strerror is tested before use. With no text,
    // what "x" and code -1 give "x:  (-1)".
    AvahiException::AvahiException(const char* what, int code)
      : plat::Exception(nullptr, "AvahiException"), code(code) {
      AvahiApi& api = getApi();
      const char* text = api.avahi_strerror.fn ? ZEROCONF_AVAHI_CALL(api, avahi_strerror)(code)
                                                : nullptr;
      plat::formatTo256(message, "%s: %s (%d)", what ? what : "", text ? text : "", code);
    }

    // Clients

    AvahiClientUser::~AvahiClientUser() {
      if (client) ZEROCONF_AVAHI_CALL(getApi(), avahi_client_free)(client);
      timer.stop();
    }

    // Has two ways to fail. A missing library throws at once; a client that cannot be made stores
    // the exception, starts a zero-delay timer and returns false, so that the caller's constructor
    // can finish before the failure is reported.
    bool AvahiClientUser::openClient() {
      AvahiApi& api = getApi();
      if (!api.loaded) throw plat::Exception("Avahi library not found");
      int error = 0;
      client = ZEROCONF_AVAHI_CALL(api, avahi_client_new)(
          &pollApi, static_cast<AvahiClientFlags>(0), nullptr, this, &error);
      if (client) return true;
      failure.reset(new AvahiException("avahi_client_new", error));
      timer.start(0);
      return false;
    }

    // Needs an open client, because the error code comes from it, and should directly follow the
    // failed call, before another library call can change that code.
    void AvahiClientUser::failLater(const char* what) {
      failure.reset(new AvahiException(what, ZEROCONF_AVAHI_CALL(getApi(), avahi_client_errno)(client)));
      timer.start(0);
    }

    // Watches

    AvahiHandler::AvahiHandler(int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                               void* userData)
      : io::FdHandler(fd), manager(io::FdManager::current()), callback(callback),
        userData(userData) {
      if (manager) manager->registerHandler(this, true);
      setEvents(events);
    }

    AvahiHandler::~AvahiHandler() {
      // Tells a dispatch still on the stack that this object is gone.
      if (alive) *alive = false;
      if (!manager) return;
      // Undoes the constructor in reverse: interest is dropped while the handler is still
      // registered.
      manager->setInterest(this, false, false, false, false, false);
      manager->registerHandler(this, false);
    }

    void AvahiHandler::setEvents(AvahiWatchEvent events) {
      if (!manager) return;
      readInterest = (events & AVAHI_WATCH_IN) != 0;
      writeInterest = (events & AVAHI_WATCH_OUT) != 0;
      manager->setInterest(this, readInterest, writeInterest, false, false, false);
    }

    // Forgets the manager so that setEvents and the destructor do not call into a destroyed
    // object.
    void AvahiHandler::fdManagerDestroyed() {
      manager = nullptr;
      readInterest = writeInterest = false;
    }

    // Runs the library's callback, which may free this handler or dispatch it again. alive points
    // to a flag on this call's stack, and the destructor clears the innermost one.
    void AvahiHandler::dispatch(AvahiWatchEvent event) {
      bool stillAlive = true;
      bool* outer = alive;
      alive = &stillAlive;
      AvahiWatchEvent previous = inProgress;
      inProgress = event;
      struct Restore {
        AvahiHandler* h;
        bool& stillAlive;
        bool* outer;
        AvahiWatchEvent previous;
        // Runs on a throw as well. If the handler was freed, it touches no member and passes the
        // news to the enclosing dispatch, whose own Restore then does the same. Otherwise the
        // outer call's events and flag come back: with OUT nested inside IN, inProgress returns to
        // IN.
        ~Restore() {
          if (!stillAlive) {
            if (outer) *outer = false;
            return;
          }
          h->inProgress = previous;
          h->alive = outer;
        }
      } restore{this, stillAlive, outer, previous};
      callback(reinterpret_cast<AvahiWatch*>(this), fd, event, userData);
    }

    // Time-outs

    int msUntil(const struct timeval& tv) {
      struct timeval now;
      gettimeofday(&now, nullptr);
      long long us = (static_cast<long long>(tv.tv_sec) - now.tv_sec) * 1000000LL +
                     (static_cast<long long>(tv.tv_usec) - now.tv_usec);
      if (us <= 0) return 0;
      // Rounds up so that the timer does not fire early: 1 microsecond gives 1 ms, and 1500 give 2
      // ms.
      long long ms = (us + 999) / 1000;
      // The delay is an int, so a very distant time is capped instead of overflowing.
      return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    }

    AvahiTimer::AvahiTimer(const struct timeval* tv, AvahiTimeoutCallback callback,
                           void* userData)
      : timer(this), callback(callback), userData(userData) {
      update(tv);
    }

    // Replaces the earlier setting; null disarms the time-out but keeps the object for a later
    // update.
    void AvahiTimer::update(const struct timeval* tv) {
      if (tv)
        timer.start(msUntil(*tv));
      else
        timer.stop();
    }

    bool AvahiTimer::timerExpired(plat::Timer*) {
      // The callback may free this time-out.
      AvahiTimeoutCallback cb = callback;
      void* data = userData;
      cb(reinterpret_cast<AvahiTimeout*>(this), data);
      return false;
    }

  }
}
