#ifndef LIBS_RFBSEC_CSECTYPENONE_H
#define LIBS_RFBSEC_CSECTYPENONE_H

#include "libs/rfb/SecVerifier.h"
#include "libs/rfbsec/CSecTypeFactoryMgr.h"
#include "libs/rfbsec/CSecTypeWaiting.h"

namespace rfbsec {

  // No authentication and no encryption: only the identity check judges
  // the connection. Without a verifier the type completes at once.
  class CSecTypeNone : public CSecTypeWaiting, public rfb::SecVerifierCallback {
  public:
    CSecTypeNone(int id, rfb::Connection* conn, rfb::SecVerifier* verifier);
    ~CSecTypeNone() override;
    bool processMsg() override;
    void verified(rfb::Connection* conn) override;

  private:
    rfb::SecVerifier* verifier;
    enum { start, waiting, done } state;
  };

  class CSecTypeNoneFactory : public CSecTypeFactory {
  public:
    CSecTypeNoneFactory(CSecTypeFactoryMgr* manager, rfb::SecVerifier* verifier)
      : CSecTypeFactory(manager, 1), verifier(verifier) {}
    std::unique_ptr<rfb::CSecType> create(int type, rfb::Connection* conn) override;

  private:
    rfb::SecVerifier* verifier;
  };

}

#endif
