#ifndef LIB1_IO_IPRESOLVER_H
#define LIB1_IO_IPRESOLVER_H

#include "lib1/io/IpInfo.h"
#include "lib1/plat/Exception.h"

namespace io {

  // Asynchronous host-name resolution. Every request is answered exactly
  // once, later, from the requesting thread's dispatcher, unless its
  // callback is cancelled first.
  class IpResolver {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // addresses is never empty.
      virtual void resolved(IpResolver* resolver, const IpInfoList& addresses) = 0;
      virtual void resolveFailed(IpResolver* resolver, const plat::Exception& e) = 0;
    };

    class IpResolveException : public plat::Exception {
    public:
      explicit IpResolveException(const char* message) : plat::Exception(message, "IpResolve") {}
    };

    virtual ~IpResolver() {}

    // family: 0 any, AF_INET or AF_INET6.
    virtual void resolve(Callback* callback, const char* host, int port, int family) = 0;
    // Drops every answer still due to callback.
    virtual void cancel(Callback* callback) = 0;
    // Requests waiting for the resolving server.
    virtual int pendingCount() = 0;
    // Requests answered without the server and not yet delivered.
    virtual int answeredCount() { return 0; }
  };

  // Resolves on the calling thread, blocking it; throws GetAddrInfoException.
  void resolveHost(IpInfoList& addresses, const char* host, int port, int family);

  // The resolver the next request should use, from the process-wide pool
  // on the calling thread's dispatcher. Keep it only until the callback has
  // run or been cancelled.
  IpResolver* getIpResolver();

}

#endif
