#ifndef LIB1_IO_PROXYPASSWDPROMPT_H
#define LIB1_IO_PROXYPASSWDPROMPT_H

namespace io {

  // The owner's source of proxy credentials. It answers through the
  // callback before getUserPasswd returns, later on the same thread, or
  // never (the owner then cancels or destroys the connector); never after
  // the connector was cancelled or destroyed.
  class ProxyPasswdPrompt {
  public:
    class Callback {
    public:
      virtual void passwordEntered(const char* user, const char* password) = 0;
      virtual ~Callback() {}
    };

    virtual void getUserPasswd(bool wantUser, bool wantPassword, const char* proxyName,
                               Callback* callback) = 0;
    virtual ~ProxyPasswdPrompt() {}
  };

}

#endif
