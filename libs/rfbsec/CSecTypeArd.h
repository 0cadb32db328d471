#ifndef LIBS_RFBSEC_CSECTYPEARD_H
#define LIBS_RFBSEC_CSECTYPEARD_H

#include "lib2/crypto/DhKey.h"
#include "libs/rfbsec/CSecTypeCheckedPrompt.h"
#include "libs/rfbsec/CSecTypeFactoryMgr.h"

namespace rfbsec {

  // Type 30: Diffie-Hellman in the server's group, its secret hashed with
  // MD5 into an AES-128 key that encrypts the user name and password. The
  // session itself stays plain.
  class CSecTypeArd : public CSecTypeCheckedPrompt {
  public:
    CSecTypeArd(rfb::Connection* conn, UserPasswdPrompt* prompt, rfb::SecVerifier* verifier);

  protected:
    void readServerData(rdr::InStream* is) override;
    void writeAnswer() override;
    void unexpectedData() override;

  private:
    crypto::DhKey dh;
    plat::MBuf<unsigned char> serverValue;
    size_t keyLength;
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
