#ifndef LIBS_SSO_CSECTYPESSO_H
#define LIBS_SSO_CSECTYPESSO_H

#include "libs/rfbsec/CSecTypeFactoryMgr.h"
#include "libs/rfbsec/CSecTypeRA2Base.h"
#include "libs/rfbsec/CSecTypeUserPasswd.h"
#include "libs/sso/TokenDialogue.h"

namespace plat { class Exception; }

namespace sso {

  // Single sign-on inside the RA2 records (SSO, SSOr and SSOne): the
  // packages' tokens until one succeeds, else user name and password.
  class CSecTypeSSO : public rfbsec::CSecTypeRA2Base {
  public:
    CSecTypeSSO(int id, rfb::Connection* conn, InitiatorFactory* factory,
                rfbsec::UserPasswdPrompt* prompt, crypto::RsaPrivateKeyGetter* keyGetter,
                rfb::SecVerifier* verifier);

  protected:
    bool channelReady() override;

  private:
    typedef bool (CSecTypeSSO::*State)();
    bool version();
    bool package();
    bool tokenLength();
    bool token();
    bool credentials();
    void writeToken(const char* what, const plat::MBuf<unsigned char>& bytes);
    void refusePackage();
    // A failed package: refused, and the server names the next.
    bool retryPackage(const plat::Exception& e);

    State state;
    TokenDialogue dialogue;
    InitiatorFactory* factory;
    // The fallback: both texts, without a request code.
    rfbsec::CSecTypeUserPasswd userPasswd;
    bool fallbackLogged;
  };

  // Registers the numbers of the groups "SSO" and "SSOne".
  class CSecTypeSSOFactory : public rfbsec::CSecTypeFactory {
  public:
    // Throws without a verifier: the server's key is always checked.
    CSecTypeSSOFactory(rfbsec::CSecTypeFactoryMgr* manager, InitiatorFactory* factory,
                       rfbsec::UserPasswdPrompt* prompt, crypto::RsaPrivateKeyGetter* keyGetter,
                       rfb::SecVerifier* verifier);
    std::unique_ptr<rfb::CSecType> create(int type, rfb::Connection* conn) override;
    // Offers the numbers again after withdraw.
    void offer();
    void withdraw();

  private:
    InitiatorFactory* factory;
    rfbsec::UserPasswdPrompt* prompt;
    crypto::RsaPrivateKeyGetter* keyGetter;
    rfb::SecVerifier* verifier;
  };

}

#endif
