/*
 * Offers or withdraws the sign-on types and the authentication method together, once at
 * construction and again whenever the SingleSignOn option changes.
 */
#include "libs/sso/vwr/CModuleSecuritySSO.h"

#include "libs/vwr/CSession.h"

namespace sso {

  CModuleSecuritySSO::CModuleSecuritySSO(vwr::CSession* session, InitiatorFactory* packages,
                                         rfbsec::UserPasswdPrompt* prompt,
                                         crypto::RsaPrivateKeyGetter* keyGetter,
                                         rfb::SecVerifier* verifier)
    : vwr::CModule(session),
      types(&session->secTypeFactories, packages, prompt, keyGetter, verifier),
      auth(&session->authFactories, packages),
      singleSignOn(session->options.getBoolParameter("SingleSignOn")) {
    // Applied by hand first, since the callback reports only later changes.
    apply();
    if (singleSignOn) singleSignOn->addCallback(this);
  }

  CModuleSecuritySSO::~CModuleSecuritySSO() {
    // The option belongs to the session and must not keep a pointer to a destroyed module.
    if (singleSignOn) singleSignOn->removeCallback(this);
  }

  void CModuleSecuritySSO::parameterChanged(plat::ConfigParameter*, int) {
    apply();
  }

  void CModuleSecuritySSO::apply() {
    // A session without the option counts as switched on.
    if (!singleSignOn || *singleSignOn) {
      types.offer();
      auth.offer();
    } else {
      types.withdraw();
      auth.withdraw();
    }
  }

}
