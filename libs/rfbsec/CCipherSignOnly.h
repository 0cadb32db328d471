#ifndef LIBS_RFBSEC_CCIPHERSIGNONLY_H
#define LIBS_RFBSEC_CCIPHERSIGNONLY_H

#include "lib1/plat/MBuf.h"
#include "lib2/crypto/RsaKey.h"
#include "libs/rfb/CCipher.h"
#include "libs/rfbsec/CCipherFactoryMgr.h"

namespace rfbsec {

  // Suite 0x0101: the server signs the handshake and the address the
  // client reached with its RSA key; records stay unprotected.
  class CCipherSignOnly : public rfb::CCipher {
  public:
    CCipherSignOnly(int suite, rfb::CConnection* conn, rfb::SecVerifier* verifier);
    ~CCipherSignOnly() override;

    rfb::ByteRange peerIdentity() override;
    void setHandshakeData(size_t clientRandomLength, const uint8_t* clientRandom,
                          size_t serverRandomLength, const uint8_t* serverRandom,
                          const rfb::SuiteParamList& params, size_t transcriptLength,
                          const uint8_t* transcript) override;
    bool processMsg() override;

    // What the server must have signed; empty once verified.
    const plat::MBuf<unsigned char>& signedBytes() const { return toSign; }

  private:
    crypto::RsaKey serverKey;
    bool keyRead;
    plat::MBuf<unsigned char> toSign;
    plat::MBuf<unsigned char> identity;
  };

  class CCipherSignOnlyFactory : public CCipherFactory {
  public:
    CCipherSignOnlyFactory(CCipherFactoryMgr* manager, rfb::SecVerifier* verifier);
    rfb::CCipher* create(int suite, rfb::Connection* conn) override;

  private:
    rfb::SecVerifier* verifier;
  };

}

#endif
