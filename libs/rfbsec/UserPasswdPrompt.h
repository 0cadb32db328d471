#ifndef LIBS_RFBSEC_USERPASSWDPROMPT_H
#define LIBS_RFBSEC_USERPASSWDPROMPT_H

namespace rfbsec {

  class UserPasswdPromptCallback {
  public:
    // NUL-terminated UTF-8; what was not asked for may be empty or null.
    virtual void gotUserPasswd(const char* user, const char* passwd) = 0;
    virtual ~UserPasswdPromptCallback() {}
  };

  // Obtains credentials (stored options, a password file or a dialog) and
  // answers inside the call or later. A cancelled dialog closes the
  // connection ("AuthCancelled") and never answers.
  class UserPasswdPrompt {
  public:
    virtual void getUserPasswd(bool wantUser, bool wantPasswd,
                               UserPasswdPromptCallback* callback) = 0;
    // Forgets a request still open for callback, so that no answer reaches
    // it; every security object calls it when it is destroyed.
    virtual void cancel(UserPasswdPromptCallback* /*callback*/) {}
    virtual ~UserPasswdPrompt() {}
  };

}

#endif
