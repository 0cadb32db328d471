#ifndef LIBS_CMISC_CFEATURESECURITY_H
#define LIBS_CMISC_CFEATURESECURITY_H

#include "libs/vwr/CFeature.h"

namespace crypto { class RsaPrivateKeyGetter; }
namespace rfb { class SecVerifier; }
namespace rfbsec { class UserPasswdPrompt; }

namespace cmisc {

  class CFeatureRsaKey;
  class CFeatureSecVerify;
  class CFeatureUserPasswd;

  // The service features a security module asks for its session's
  // identity check, credential prompt and client key; each answers null
  // when its feature is missing.
  struct SecurityServices {
    CFeatureSecVerify* secVerify = nullptr;
    CFeatureUserPasswd* userPasswd = nullptr;
    CFeatureRsaKey* rsaKey = nullptr;

    rfb::SecVerifier* verifier(vwr::CSession* session) const;
    rfbsec::UserPasswdPrompt* prompt(vwr::CSession* session) const;
    crypto::RsaPrivateKeyGetter* keyGetter(vwr::CSession* session) const;
  };

  // A feature whose modules offer security types with the session's
  // services.
  class CFeatureSecurity : public vwr::CFeature {
  public:
    CFeatureSecurity(const char* name, vwr::CFeatureMgr* manager, const SecurityServices& services)
      : vwr::CFeature(name, manager), services(services) {}

  protected:
    SecurityServices services;
  };

  // "SecurityArd": type 30.
  class CFeatureSecurityArd : public CFeatureSecurity {
  public:
    CFeatureSecurityArd(vwr::CFeatureMgr* manager, const SecurityServices& services)
      : CFeatureSecurity("SecurityArd", manager, services) {}
    void createModule(vwr::CSession* session) override;
  };

  // "SecurityRA2": the groups "RA2" and "RA2ne".
  class CFeatureSecurityRA2 : public CFeatureSecurity {
  public:
    CFeatureSecurityRA2(vwr::CFeatureMgr* manager, const SecurityServices& services)
      : CFeatureSecurity("SecurityRA2", manager, services) {}
    void createModule(vwr::CSession* session) override;
  };

  // "SecurityTicket": types 9 and 10 while Ticket holds a value.
  class CFeatureSecurityTicket : public CFeatureSecurity {
  public:
    explicit CFeatureSecurityTicket(vwr::CFeatureMgr* manager,
                                    const SecurityServices& services = SecurityServices());
    void createModule(vwr::CSession* session) override;
  };

  // "SecurityS3": types 3 and 4 while s3 holds a value.
  class CFeatureSecurityS3 : public CFeatureSecurity {
  public:
    explicit CFeatureSecurityS3(vwr::CFeatureMgr* manager,
                                const SecurityServices& services = SecurityServices());
    void createModule(vwr::CSession* session) override;
  };

}

#endif
