#ifndef LIBS_RFBSEC_CAUTHUSERPASSWD_H
#define LIBS_RFBSEC_CAUTHUSERPASSWD_H

#include "libs/rfb/CAuth.h"
#include "libs/rfbsec/CAuthFactoryMgr.h"
#include "libs/rfbsec/UserPasswdPrompt.h"

namespace rfbsec {

  // Authentication method 1 of version 5.0: the user name and password
  // the server asks for, in one 512-byte message.
  class CAuthUserPasswd : public rfb::CAuth, public UserPasswdPromptCallback {
  public:
    CAuthUserPasswd(rfb::CConnection* conn, UserPasswdPrompt* prompt);
    ~CAuthUserPasswd() override;
    const char* name() override { return "UserPasswd"; }
    void start(rdr::InStream& data) override;
    bool processMsg() override;
    void gotUserPasswd(const char* user, const char* passwd) override;

  private:
    UserPasswdPrompt* prompt;
  };

  class CAuthUserPasswdFactory : public CAuthFactory {
  public:
    CAuthUserPasswdFactory(CAuthFactoryMgr* manager, UserPasswdPrompt* prompt);
    rfb::CAuth* create(int method, rfb::Connection* conn) override;

  private:
    UserPasswdPrompt* prompt;
  };

  // Whether what the client writes now is encrypted: by the connection's
  // cipher at its current outgoing level, or by a secure transport.
  bool outgoingProtected(rfb::CConnection* conn);
  // Ends the connection ("RefuseUnencrypted") unless it is.
  void requireOutgoingProtected(rfb::CConnection* conn);

}

#endif
