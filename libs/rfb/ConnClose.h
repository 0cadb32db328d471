#ifndef LIBS_RFB_CONNCLOSE_H
#define LIBS_RFB_CONNCLOSE_H

#include "lib1/plat/Exception.h"
#include "lib1/plat/String.h"

namespace rfb {

  // An orderly end of a connection. The reason bits: 4 asks for a close
  // message to the server, 1 and 2 travel in it, 16 marks a close the
  // server sent.
  class ConnClose : public plat::Exception {
  public:
    ConnClose(const char* message = nullptr, const char* type = nullptr, int reason = 0,
              const char* text = nullptr)
      : Exception(message, type), reason(reason), text(text) {}

    int reason;
    // The full text for the user where the message would be cut; may be null.
    plat::String text;
  };

}

#endif
