#ifndef LIBS_RFB_CAUTH_H
#define LIBS_RFB_CAUTH_H

#include "libs/rfb/Auth.h"

namespace rdr { class InStream; }

namespace rfb {

  class CConnection;
  class CMsgWriter;
  class CProto;

  // The client side of an authentication method.
  class CAuth : public Auth {
  public:
    CAuth(int method, CConnection* conn);

    // The method's entry data from the server's AuthRequest.
    virtual void start(rdr::InStream& /*data*/) {}
    // Handles an authentication message from the server.
    virtual bool processMsg() = 0;

    // The method has finished.
    void complete();
    CMsgWriter* writer();
    virtual CProto* proto();

  protected:
    CConnection* conn;
    rdr::InStream* is;
  };

}

#endif
