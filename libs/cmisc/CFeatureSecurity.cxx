/*
 * Builds the modules of the security features, looking up the services for the session while
 * createModule runs. The results are handed to the module's constructor as they are, null
 * included. Because a service feature answers null for a session it has no module for, it has to
 * create its module for the session before the security feature does.
 */
#include "libs/cmisc/CFeatureSecurity.h"

#include "libs/cmisc/CFeatureRsaKey.h"
#include "libs/cmisc/CFeatureSecVerify.h"
#include "libs/cmisc/CModuleSecurity.h"
#include "libs/cmisc/CModuleUserPasswd.h"

namespace cmisc {

  rfb::SecVerifier* SecurityServices::verifier(vwr::CSession* session) const {
    // Null has two causes here: no feature was set, or the feature has no verifier for this
    // session.
    return secVerify ? secVerify->getSecVerifier(session) : nullptr;
  }

  rfbsec::UserPasswdPrompt* SecurityServices::prompt(vwr::CSession* session) const {
    return userPasswd ? userPasswd->getUserPasswdPrompt(session) : nullptr;
  }

  crypto::RsaPrivateKeyGetter* SecurityServices::keyGetter(vwr::CSession* session) const {
    // More than a lookup for CFeatureRsaKeyGax, which first takes up a changed key file path.
    return rsaKey ? rsaKey->getKeyGetter(session) : nullptr;
  }

  void CFeatureSecurityArd::createModule(vwr::CSession* session) {
    addModule(new CModuleSecurityArd(session, services.prompt(session), services.verifier(session)),
              true);
  }

  void CFeatureSecurityRA2::createModule(vwr::CSession* session) {
    // This module takes all three services, and any of them may be null.
    addModule(new CModuleSecurityRA2(session, services.prompt(session),
                                     services.keyGetter(session), services.verifier(session)),
              true);
  }

  CFeatureSecurityTicket::CFeatureSecurityTicket(vwr::CFeatureMgr* manager,
                                                 const SecurityServices& services)
    : CFeatureSecurity("SecurityTicket", manager, services) {}

  void CFeatureSecurityTicket::createModule(vwr::CSession* session) {
    // No prompt is passed on here. With default-constructed services both arguments are null.
    addModule(new CModuleSecurityTicket(session, services.keyGetter(session),
                                        services.verifier(session)),
              true);
  }

  CFeatureSecurityS3::CFeatureSecurityS3(vwr::CFeatureMgr* manager,
                                         const SecurityServices& services)
    : CFeatureSecurity("SecurityS3", manager, services) {}

  void CFeatureSecurityS3::createModule(vwr::CSession* session) {
    addModule(new CModuleSecurityS3(session, services.verifier(session)), true);
  }

}
