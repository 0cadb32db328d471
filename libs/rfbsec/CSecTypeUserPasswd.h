#ifndef LIBS_RFBSEC_CSECTYPEUSERPASSWD_H
#define LIBS_RFBSEC_CSECTYPEUSERPASSWD_H

#include "lib1/plat/String.h"
#include "libs/rfbsec/CSecTypeWaiting.h"
#include "libs/rfbsec/UserPasswdPrompt.h"

namespace rfbsec {

  // The user-name-and-password step that encrypting types run inside their
  // channel: the server's request code says what it wants.
  class CSecTypeUserPasswd : public CSecTypeWaiting, public UserPasswdPromptCallback {
  public:
    CSecTypeUserPasswd(int id, rfb::Connection* conn, UserPasswdPrompt* prompt);
    ~CSecTypeUserPasswd() override;
    bool processMsg() override;
    void gotUserPasswd(const char* user, const char* passwd) override;

  private:
    void forget();
    UserPasswdPrompt* prompt;
    plat::String user;
    plat::String passwd;
    bool wantUser;
    bool wantPasswd;
    enum { readRequest, waiting, credentialsPresent, done } state;
  };

}

#endif
