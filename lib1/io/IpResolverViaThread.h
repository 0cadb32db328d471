#ifndef LIB1_IO_IPRESOLVERVIATHREAD_H
#define LIB1_IO_IPRESOLVERVIATHREAD_H

#include "lib1/io/IpResolverIpc.h"

#include <memory>
#include <vector>

namespace io {

  // A resolver whose server runs on a thread of its own, "IpResolveThread",
  // reached over a socket pair. Each launch starts a fresh thread, so a
  // server that was lost is replaced by the next name request.
  class IpResolverViaThread : public IpResolverIpc {
  public:
    IpResolverViaThread();
    ~IpResolverViaThread() override;

    class ServerThread;

  protected:
    void launchServer() override;

  private:
    void reapStopped();

    std::unique_ptr<ServerThread> thread;
    // Threads of lost servers, joined once they have ended.
    std::vector<std::unique_ptr<ServerThread>> retired;
  };

}

#endif
