#ifndef LIBS_CMISC_CMODULESECURITYZORAUTH_H
#define LIBS_CMISC_CMODULESECURITYZORAUTH_H

#include "libs/rfbsec/CSecTypeZorAuth.h"
#include "libs/rfbsec/UserPasswdPrompt.h"
#include "libs/vwr/CModule.h"

namespace vwr { class CConnOptions; }

namespace cmisc {

  // Answers from the session's stored password only; without one the
  // connection ends as an authentication failure. Serves until the session
  // has a prompt that can ask the user.
  class StoredPasswdPrompt : public rfbsec::UserPasswdPrompt {
  public:
    explicit StoredPasswdPrompt(vwr::CSession* session) : session(session) {}
    void getUserPasswd(bool wantUser, bool wantPasswd,
                       rfbsec::UserPasswdPromptCallback* callback) override;

  private:
    vwr::CSession* session;
  };

  // Offers security type ZorAuth for as long as the session has the module.
  class CModuleSecurityZorAuth : public vwr::CModule {
  public:
    // prompt: the session's credential prompt, or null for the stored
    // password alone; verifier: the identity check, or null to accept
    // every server.
    CModuleSecurityZorAuth(vwr::CSession* session, rfbsec::UserPasswdPrompt* prompt,
                           rfb::SecVerifier* verifier);

  private:
    StoredPasswdPrompt storedPrompt;
    rfbsec::CSecTypeZorAuthFactory factory;
  };

}

#endif
