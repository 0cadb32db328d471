#ifndef LIBS_RFB_CPROTOPREV5_H
#define LIBS_RFB_CPROTOPREV5_H

#include "libs/rfb/CProto.h"
#include "libs/rfb/CSecType.h"
#include "libs/rfb/ConnClose.h"
#include "libs/rfb/IdList.h"

#include <memory>

namespace rfb {

  class CSecTypeFactory;

  // The server offers no security type the client accepts.
  class NoMatchingSecTypes : public ConnClose {
  public:
    NoMatchingSecTypes();
  };

  // The security stage of versions 3.x and 4.x, on the plain streams: the
  // server's types, the choice, the chosen type's exchange and the result.
  class CProtoPreV5 : public CProto {
  public:
    explicit CProtoPreV5(CConnection* conn);
    ~CProtoPreV5() override;
    bool processSecurityMsg() override;
    bool offered(int id) override;
    CSecurity* security() override { return secType.get(); }

  private:
    typedef bool (CProtoPreV5::*SecStep)();
    bool readSecTypes();
    bool processSecTypeMsg();
    bool readSecurityResult();
    bool readFailureReason();
    int chooseSecType();
    std::unique_ptr<CSecType> secType;
    SecStep secStep;
    CSecTypeFactory* factory;
    IdList clientTypes;
    IdList serverTypes;
    bool clientOrder;
  };

}

#endif
