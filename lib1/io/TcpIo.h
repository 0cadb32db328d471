#ifndef LIB1_IO_TCPIO_H
#define LIB1_IO_TCPIO_H

#include "lib1/io/FdIo.h"
#include "lib1/io/IpInfo.h"
#include "lib1/plat/String.h"

#include <memory>

namespace io {

  // Sets TCP_NODELAY off when delayed, else on; a failure is only logged.
  bool setNoDelay(int fd, bool delayed);

  // A TCP connection. Both ends being exactly 127.0.0.1 or exactly ::1 mark
  // it "secureTransport": no other host can see its traffic.
  class TcpIo : public FdIo {
  public:
    // Sizes of -1 mean the defaults. A connecting socket gets its options
    // from the connector once the connect completes.
    TcpIo(int fd, bool closeOnDestroy, bool connecting, int inBufSize = -1,
          int outMaxBufSize = -1);

    // The name the connection was made to, shown with the peer's port.
    void setPeerName(const char* name);

    const IpInfo& peerInfo();
    const IpInfo& localInfo();

    TcpIo* asTcpIo() override { return this; }
    const char* displayName() override;
    const char* peerEndpoint() override;
    const char* resolvedPeerEndpoint() override;
    const char* peerAddress() override;
    const char* myEndpoint() override;

    // The user's text for a failure of an established connection, or null.
    static plat::String errorText(const plat::SystemException& e);

    // Adds "secureTransport" when both ends are loopback.
    void markLoopback();

  private:
    const char* namedPeer();
    const char* peerHost();
    const char* peerNumeric();
    const char* localNumeric();
    // The query's text, or fallback after logging why it failed.
    template<class Query> const char* guarded(const char* what, Query query, const char* fallback);

    std::unique_ptr<IpInfo> peer;
    std::unique_ptr<IpInfo> local;
    plat::String peerName;
  };

}

#endif
