#ifndef LIBS_RFB_CONNCALLBACK_H
#define LIBS_RFB_CONNCALLBACK_H

#include "libs/rfb/ConnClose.h"

#include <cstdint>

namespace rfb {

  class Connection;

  // What a connection reports to its owner, whatever the side.
  class ConnCallback {
  public:
    virtual ~ConnCallback() {}
    virtual void versionChosen(Connection*) {}
    virtual void authSuccess(Connection*) {}
    // The reason the server sent or caused, before makeConnClose.
    virtual void peerClose(Connection*, const ConnClose&) {}
    virtual void sync(Connection*, uint32_t /*id*/, bool /*reply*/) {}
    // UTF-8 text, valid only during the call.
    virtual void serverCutText(Connection*, int /*length*/, const char* /*text*/) {}
    // The reason the connection closes with after e.
    virtual ConnClose makeConnClose(const plat::Exception& e);
  };

}

#endif
