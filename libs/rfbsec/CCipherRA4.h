#ifndef LIBS_RFBSEC_CCIPHERRA4_H
#define LIBS_RFBSEC_CCIPHERRA4_H

#include "libs/rfb/CCipher.h"
#include "libs/rfbsec/CCipherFactoryMgr.h"
#include "libs/rfbsec/CipherAesGcmBase.h"
#include "libs/rfbsec/CipherRA4.h"

#include <memory>

namespace crypto { class RsaPrivateKeyGetter; }

namespace rfbsec {

  // Suites 0x0202 and 0x0303: the RA4 key exchange, then AES-GCM records
  // both ways. The RA4ne suite shares all but its record layer and levels.
  class CCipherRA4 : public rfb::CCipher {
  public:
    CCipherRA4(int suite, rfb::CConnection* conn, rfb::SecVerifier* verifier,
               crypto::RsaPrivateKeyGetter* keySource);
    ~CCipherRA4() override;

    rfb::ByteRange peerIdentity() override;
    void setHandshakeData(size_t clientRandomLength, const uint8_t* clientRandom,
                          size_t serverRandomLength, const uint8_t* serverRandom,
                          const rfb::SuiteParamList& params, size_t transcriptLength,
                          const uint8_t* transcript) override;
    void applyKeys() override;
    bool processMsg() override;
    void newKeys() override;

    CipherAesGcmBase* recordLayer() const { return layer.get(); }

  protected:
    CCipherRA4(int suite, rfb::CConnection* conn, rfb::SecVerifier* verifier,
               crypto::RsaPrivateKeyGetter* keySource, CipherAesGcmBase* layer);

    CipherRA4 exchange;
    std::unique_ptr<CipherAesGcmBase> layer;
  };

  // What the factories of the RA4 suites hand to each cipher object.
  class CCipherRA4FactoryBase : public CCipherFactory {
  protected:
    CCipherRA4FactoryBase(CCipherFactoryMgr* manager, int first, int second,
                          rfb::SecVerifier* verifier, crypto::RsaPrivateKeyGetter* keySource)
      : CCipherFactory(manager, first, second), verifier(verifier), keySource(keySource) {}
    rfb::SecVerifier* verifier;
    crypto::RsaPrivateKeyGetter* keySource;
  };

  class CCipherRA4Factory : public CCipherRA4FactoryBase {
  public:
    CCipherRA4Factory(CCipherFactoryMgr* manager, rfb::SecVerifier* verifier,
                      crypto::RsaPrivateKeyGetter* keySource);
    rfb::CCipher* create(int suite, rfb::Connection* conn) override;
  };

  // The identity check is never skipped: a suite without one is refused.
  void requireVerifier(rfb::SecVerifier* verifier);

}

#endif
