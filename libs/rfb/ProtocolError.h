#ifndef LIBS_RFB_PROTOCOLERROR_H
#define LIBS_RFB_PROTOCOLERROR_H

#include "lib1/plat/Exception.h"

namespace rfb {

  // A violation of the protocol by the peer: "RFB protocol error: " and a
  // printf-style text. It ends the connection.
  class ProtocolError : public plat::Exception {
  public:
    ProtocolError(const char* format, ...) PLAT_PRINTF(2, 3);
  };

}

#endif
