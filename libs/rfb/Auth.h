#ifndef LIBS_RFB_AUTH_H
#define LIBS_RFB_AUTH_H

namespace rfb {

  // An RFB 5 authentication method; id is its protocol number.
  class Auth {
  public:
    explicit Auth(int method) : id_(method) {}
    virtual ~Auth() {}
    Auth(const Auth&) = delete;
    Auth& operator=(const Auth&) = delete;
    virtual int id() { return id_; }
    virtual const char* name();

  protected:
    int id_;
  };

}

#endif
