#ifndef LIBS_RFBSEC_CSECTYPEZORAUTH_H
#define LIBS_RFBSEC_CSECTYPEZORAUTH_H

#include "libs/rfbsec/CSecTypeCheckedPrompt.h"
#include "libs/rfbsec/CSecTypeFactoryMgr.h"

#include <cstdint>

namespace rfbsec {

  // The DES challenge: the server's 16 bytes encrypted under the first 8
  // bytes of the password. The identity check comes first, then the prompt.
  class CSecTypeZorAuth : public CSecTypeCheckedPrompt {
  public:
    CSecTypeZorAuth(rfb::Connection* conn, UserPasswdPrompt* prompt, rfb::SecVerifier* verifier);
    ~CSecTypeZorAuth() override;

  protected:
    void readServerData(rdr::InStream* is) override;
    void writeAnswer() override;

  private:
    uint8_t challenge[16];
  };

  class CSecTypeZorAuthFactory : public CSecTypeFactory {
  public:
    CSecTypeZorAuthFactory(CSecTypeFactoryMgr* manager, UserPasswdPrompt* prompt,
                           rfb::SecVerifier* verifier)
      : CSecTypeFactory(manager, 2), prompt(prompt), verifier(verifier) {}
    // ZorAuth whatever number was asked for.
    std::unique_ptr<rfb::CSecType> create(int type, rfb::Connection* conn) override;

  private:
    UserPasswdPrompt* prompt;
    rfb::SecVerifier* verifier;
  };

}

#endif
