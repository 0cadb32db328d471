#ifndef LIB1_IO_TCPLISTENER_H
#define LIB1_IO_TCPLISTENER_H

#include "lib1/io/FdListener.h"
#include "lib1/io/IpInfo.h"

#include <memory>

namespace io {

  // Listens for TCP connections with a backlog of 5.
  class TcpListener : public FdListener {
  public:
    // Takes over a socket and makes it listen.
    explicit TcpListener(int fd);
    explicit TcpListener(const IpInfo& address);
    // The any-address, or the loopback address, of family.
    TcpListener(int port, int family, bool loopbackOnly);

    const IpInfo& localInfo();
    // A blocking accept; null when the time (ms, negative: no limit) ran out.
    Io* waitForConnection(int ms);

    // A failure of one incoming connection is logged and gives null; only
    // a failure of the listening socket itself is thrown.
    Io* accept() override;

  private:
    void startListening();

    std::unique_ptr<IpInfo> local;
  };

}

#endif
