#ifndef LIBS_RFBSEC_CCIPHERRA4NE_H
#define LIBS_RFBSEC_CCIPHERRA4NE_H

#include "libs/rfbsec/CCipherRA4.h"

namespace rfbsec {

  // Suite 0x0204: AES-GCM-128 (level 1) until authentication, then the
  // client drops to HMAC-SHA1 integrity only (level 2).
  class CCipherRA4ne : public CCipherRA4 {
  public:
    CCipherRA4ne(int suite, rfb::CConnection* conn, rfb::SecVerifier* verifier,
                 crypto::RsaPrivateKeyGetter* keySource);
    void authenticated() override;
    void setLevel(int level) override;
  };

  class CCipherRA4neFactory : public CCipherRA4FactoryBase {
  public:
    CCipherRA4neFactory(CCipherFactoryMgr* manager, rfb::SecVerifier* verifier,
                        crypto::RsaPrivateKeyGetter* keySource);
    rfb::CCipher* create(int suite, rfb::Connection* conn) override;
  };

}

#endif
