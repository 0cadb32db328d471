#ifndef LIBS_RFBSEC_CSECTYPEPROMPTING_H
#define LIBS_RFBSEC_CSECTYPEPROMPTING_H

#include "lib1/plat/String.h"
#include "libs/rfbsec/CSecTypeWaiting.h"
#include "libs/rfbsec/UserPasswdPrompt.h"

namespace rfbsec {

  // A security type that asks the password prompt once and pauses reading
  // until the answer is there. The credentials are wiped when forgotten.
  class CSecTypePrompting : public CSecTypeWaiting, public UserPasswdPromptCallback {
  protected:
    CSecTypePrompting(int id, rfb::Connection* conn, UserPasswdPrompt* prompt);
    ~CSecTypePrompting() override;

    // Asks on the first call; true once the answer is there, false while it
    // is awaited (reading is paused, and the server must stay quiet).
    bool credentialsReady(bool wantUser, bool wantPasswd);
    void forget();

    // The answer: what was asked for, else empty; null before it.
    plat::String user;
    plat::String passwd;

  private:
    void gotUserPasswd(const char* user, const char* passwd) override;

    UserPasswdPrompt* prompt;
    bool wantUser;
    bool wantPasswd;
    enum { notAsked, asked, answered } step;
  };

}

#endif
