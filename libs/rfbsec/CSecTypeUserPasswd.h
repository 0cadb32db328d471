#ifndef LIBS_RFBSEC_CSECTYPEUSERPASSWD_H
#define LIBS_RFBSEC_CSECTYPEUSERPASSWD_H

#include "libs/rfbsec/CSecTypePrompting.h"

namespace rfbsec {

  // The user-name-and-password step that encrypting types run inside their
  // channel: the server's request code says what it wants, or, without
  // one, both are sent.
  class CSecTypeUserPasswd : public CSecTypePrompting {
  public:
    CSecTypeUserPasswd(int id, rfb::Connection* conn, UserPasswdPrompt* prompt,
                       bool readsRequest = true);
    bool processMsg() override;

  private:
    bool wantUser;
    bool wantPasswd;
    enum { readRequest, prompting, done } state;
  };

}

#endif
