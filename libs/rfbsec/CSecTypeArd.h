#ifndef LIBS_RFBSEC_CSECTYPEARD_H
#define LIBS_RFBSEC_CSECTYPEARD_H

#include "lib2/crypto/DhKey.h"
#include "libs/rfb/SecVerifier.h"
#include "libs/rfbsec/CSecTypeFactoryMgr.h"
#include "libs/rfbsec/CSecTypePrompting.h"

namespace rfbsec {

  // Type 30: Diffie-Hellman in the server's group, its secret hashed with
  // MD5 into an AES-128 key that encrypts the user name and password. The
  // session itself stays plain.
  class CSecTypeArd : public CSecTypePrompting, public rfb::SecVerifierCallback {
  public:
    CSecTypeArd(rfb::Connection* conn, UserPasswdPrompt* prompt, rfb::SecVerifier* verifier);
    ~CSecTypeArd() override;
    bool processMsg() override;
    void verified(rfb::Connection* conn) override;

  protected:
    void unexpectedData() override;

  private:
    void writeCredentials();

    rfb::SecVerifier* verifier;
    crypto::DhKey dh;
    plat::MBuf<unsigned char> serverValue;
    size_t keyLength;
    enum { readParameters, checking, identityConfirmed, done } state;
  };

  class CSecTypeArdFactory : public CSecTypeFactory {
  public:
    CSecTypeArdFactory(CSecTypeFactoryMgr* manager, UserPasswdPrompt* prompt,
                       rfb::SecVerifier* verifier);
    std::unique_ptr<rfb::CSecType> create(int type, rfb::Connection* conn) override;

  private:
    UserPasswdPrompt* prompt;
    rfb::SecVerifier* verifier;
  };

}

#endif
