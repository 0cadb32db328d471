#ifndef LIBS_SSO_CAUTHSSO_H
#define LIBS_SSO_CAUTHSSO_H

#include "libs/rfb/CAuth.h"
#include "libs/rfbsec/CAuthFactoryMgr.h"
#include "libs/sso/TokenDialogue.h"

namespace plat { class Exception; }

namespace sso {

  // Authentication method 4 of version 5.0: the packages' tokens in
  // message 24, sent only while the connection encrypts what the viewer
  // writes.
  class CAuthSSO : public rfb::CAuth {
  public:
    CAuthSSO(rfb::CConnection* conn, InitiatorFactory* factory);
    // Sends the package names.
    void start(rdr::InStream& data) override;
    // One server message 24.
    bool processMsg() override;

  private:
    typedef bool (CAuthSSO::*State)();
    bool trying();
    bool processToken();
    void finish();
    // A failed package: refused, and the server names the next.
    bool retry(const plat::Exception& e);
    // The token, or the refusal of the package when null.
    void send(const plat::MBuf<unsigned char>* token);

    InitiatorFactory* factory;
    TokenDialogue dialogue;
    State state;
  };

  class CAuthSSOFactory : public rfbsec::CAuthFactory {
  public:
    CAuthSSOFactory(rfbsec::CAuthFactoryMgr* manager, InitiatorFactory* factory);
    rfb::CAuth* create(int method, rfb::Connection* conn) override;
    // Offers method 4 again after withdraw.
    void offer();
    void withdraw();

  private:
    InitiatorFactory* factory;
  };

}

#endif
