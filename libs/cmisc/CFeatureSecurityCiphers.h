#ifndef LIBS_CMISC_CFEATURESECURITYCIPHERS_H
#define LIBS_CMISC_CFEATURESECURITYCIPHERS_H

#include "libs/vwr/CFeature.h"

namespace crypto { class RsaPrivateKeyGetter; }
namespace rfb { class SecVerifier; }

namespace cmisc {

  class CFeatureRsaKey;
  class CFeatureSecVerify;

  // The features whose modules offer RFB 5.0 cipher suites. Every suite
  // judges the server's key, so a session without an identity check offers
  // none of them, and one without a client key only those needing none.
  class CFeatureSecurityCiphers : public vwr::CFeature {
  public:
    CFeatureSecurityCiphers(const char* name, vwr::CFeatureMgr* manager,
                            CFeatureSecVerify* secVerify, CFeatureRsaKey* rsaKey);

  protected:
    // The session's services; false, with a log line, when one is missing.
    bool services(vwr::CSession* session, rfb::SecVerifier*& verifier,
                  crypto::RsaPrivateKeyGetter*& keys);

  private:
    CFeatureSecVerify* secVerify;
    CFeatureRsaKey* rsaKey;
  };

  // "SecurityNoneCiphers": the suites that do not encrypt the desktop,
  // SignOnly and RA4ne_128, offered over a secure transport.
  class CFeatureSecurityNoneCiphers : public CFeatureSecurityCiphers {
  public:
    CFeatureSecurityNoneCiphers(vwr::CFeatureMgr* manager, CFeatureSecVerify* secVerify,
                                CFeatureRsaKey* rsaKey);
    void createModule(vwr::CSession* session) override;
  };

  // "SecurityRA4": RA4_128 and RA4_256.
  class CFeatureSecurityRA4 : public CFeatureSecurityCiphers {
  public:
    CFeatureSecurityRA4(vwr::CFeatureMgr* manager, CFeatureSecVerify* secVerify,
                        CFeatureRsaKey* rsaKey);
    void createModule(vwr::CSession* session) override;
  };

}

#endif
