#ifndef LIBS_ZEROCONF_DNSSERVICE_H
#define LIBS_ZEROCONF_DNSSERVICE_H

namespace plat { class Exception; }

// Browsing and resolving DNS-SD services. Interface 0 means any interface;
// protocol 0 is IPv4, 1 IPv6 and -1 any.
namespace zeroconf {

  // A running browse; deleting it stops browsing.
  class DnsServiceBrowser {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // domain always ends with '.'.
      virtual void serviceChanged(DnsServiceBrowser* browser, bool added, const char* name,
                                  const char* type, const char* domain, int interface,
                                  int protocol) = 0;
      virtual void browseFailed(DnsServiceBrowser*, const plat::Exception&) {}
    };
    virtual ~DnsServiceBrowser() {}
  };

  // One resolution of a service to a host name and port. The answer always
  // comes later, never from inside the constructor, unless cancel comes
  // first.
  class DnsServiceResolver {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      virtual void resolved(DnsServiceResolver* resolver, const char* host, int port) = 0;
      virtual void resolveFailed(DnsServiceResolver* resolver, const plat::Exception& e) = 0;
    };
    virtual ~DnsServiceResolver() {}
    // Stops and forgets the callback.
    virtual void cancel() = 0;
  };

  // The service library binding, which registers itself from a library
  // above this one; without one nothing is browsed and nothing resolves.
  class DnsServiceProvider {
  public:
    virtual ~DnsServiceProvider() {}
    virtual bool isLoaded() = 0;
    // Both throw when the library is missing; later failures reach the
    // callback.
    virtual DnsServiceBrowser* createBrowser(DnsServiceBrowser::Callback* callback,
                                             const char* type, const char* domain,
                                             int interface, int protocol) = 0;
    virtual DnsServiceResolver* createResolver(DnsServiceResolver::Callback* callback,
                                               const char* name, const char* type,
                                               const char* domain, int interface,
                                               int protocol) = 0;

    // The registered provider, or null.
    static DnsServiceProvider* current;
  };

}

#endif
