#ifndef LIBS_SSO_VWR_CMODULESECURITYSSO_H
#define LIBS_SSO_VWR_CMODULESECURITYSSO_H

#include "lib1/plat/ConfigParameter.h"
#include "libs/sso/CAuthSSO.h"
#include "libs/sso/CSecTypeSSO.h"
#include "libs/vwr/CModule.h"

namespace sso {

  // Offers the single-sign-on types and method 4 while the session's
  // SingleSignOn option is on, following it while the session runs.
  class CModuleSecuritySSO : public vwr::CModule, public plat::ParameterChangedCallback {
  public:
    CModuleSecuritySSO(vwr::CSession* session, InitiatorFactory* packages,
                       rfbsec::UserPasswdPrompt* prompt, crypto::RsaPrivateKeyGetter* keyGetter,
                       rfb::SecVerifier* verifier);
    ~CModuleSecuritySSO() override;
    void parameterChanged(plat::ConfigParameter* parameter, int priority) override;

  private:
    void apply();

    CSecTypeSSOFactory types;
    CAuthSSOFactory auth;
    plat::BoolParameter* singleSignOn;
  };

}

#endif
