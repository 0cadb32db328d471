#ifndef LIBS_RFBSEC_CSECTYPERA2_H
#define LIBS_RFBSEC_CSECTYPERA2_H

#include "libs/rfbsec/CSecTypeFactoryMgr.h"
#include "libs/rfbsec/CSecTypeRA2Base.h"
#include "libs/rfbsec/CSecTypeUserPasswd.h"

namespace rfbsec {

  // RA2 proper: user name and password inside the records.
  class CSecTypeRA2 : public CSecTypeRA2Base {
  public:
    CSecTypeRA2(int id, rfb::Connection* conn, UserPasswdPrompt* prompt,
                crypto::RsaPrivateKeyGetter* keyGetter, rfb::SecVerifier* verifier);

  protected:
    bool channelReady() override { return userPasswd.processMsg(); }

  private:
    CSecTypeUserPasswd userPasswd;
  };

  // Registers the numbers of the groups "RA2" and "RA2ne".
  class CSecTypeRA2Factory : public CSecTypeFactory {
  public:
    // Throws without a verifier: the server's key is always checked.
    CSecTypeRA2Factory(CSecTypeFactoryMgr* manager, UserPasswdPrompt* prompt,
                       crypto::RsaPrivateKeyGetter* keyGetter, rfb::SecVerifier* verifier);
    std::unique_ptr<rfb::CSecType> create(int type, rfb::Connection* conn) override;

  private:
    UserPasswdPrompt* prompt;
    crypto::RsaPrivateKeyGetter* keyGetter;
    rfb::SecVerifier* verifier;
  };

}

#endif
