#ifndef LIB1_IO_NAMEDIO_H
#define LIB1_IO_NAMEDIO_H

#include "lib1/io/IoWrapper.h"
#include "lib1/plat/String.h"

namespace io {

  // A wrapper that answers its own texts where they are set and asks the
  // inner connection for the rest.
  class NamedIo : public IoWrapper {
  public:
    NamedIo(Io* inner, IoHandler* handler, const char* peerEndpoint = nullptr,
            const char* peerAddress = nullptr, const char* displayName = nullptr,
            const char* resolvedPeerEndpoint = nullptr);

    const char* displayName() override;
    const char* peerEndpoint() override;
    const char* peerAddress() override;
    const char* resolvedPeerEndpoint() override;

  private:
    plat::String peerEndpoint_;
    plat::String peerAddress_;
    plat::String displayName_;
    plat::String resolvedPeerEndpoint_;
  };

}

#endif
