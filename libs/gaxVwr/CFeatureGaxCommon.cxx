/*
 * Adds the common viewer modules to a session: full screen, closing, keys, pointer, reconnecting,
 * refreshing and security. The constructor keeps three helper features, and createModule asks them
 * for the session's verifier, password prompt and message box before building the modules that use
 * them.
 */
#include "libs/gaxVwr/CFeatureGaxCommon.h"

#include "libs/cmisc/CModuleCloseAlert.h"
#include "libs/cmisc/CModuleCloseConn.h"
#include "libs/cmisc/CModuleFullScreen.h"
#include "libs/cmisc/CModuleKeyCombo.h"
#include "libs/cmisc/CModuleMsgBox.h"
#include "libs/cmisc/CModuleNoMatchingSecTypes.h"
#include "libs/cmisc/CModulePtr3Button.h"
#include "libs/cmisc/CModulePtrRateLimit.h"
#include "libs/cmisc/CModuleReconnector.h"
#include "libs/cmisc/CModuleRefresh.h"
#include "libs/cmisc/CModuleSecurityNone.h"
#include "libs/cmisc/CModuleSecurityZorAuth.h"
#include "libs/cmisc/CModuleUserPasswd.h"
#include "libs/cmisc/CFeatureSecVerify.h"
#include "libs/cmisc/tx/CModuleSecNfn.h"
#include "libs/cmisc/Messages.h"

namespace gaxVwr {

  namespace {
    // The comma expression makes the call and then yields true, so the translations are registered
    // during static initialisation, before any feature here is constructed at run time.
    const bool translationsRegistered = (cmisc::registerTranslations(), true);
  }

  // Each of the three helpers may be null; createModule tests them before use.
  CFeatureGaxCommon::CFeatureGaxCommon(vwr::CFeatureMgr* manager,
                                       cmisc::CFeatureSecVerify* secVerify,
                                       cmisc::CFeatureUserPasswd* userPasswd,
                                       cmisc::CFeatureMsgBox* msgBox)
    : vwr::CFeature("GaxCommon", manager), secVerify(secVerify), userPasswd(userPasswd),
      msgBox(msgBox) {}

  void CFeatureGaxCommon::createModule(vwr::CSession* session) {
    // Fetched once per session and then shared: both security modules get the same verifier, and
    // both closing modules get the same message box. A missing helper gives a null pointer, which
    // is passed on to the modules as it is.
    rfb::SecVerifier* verifier = secVerify ? secVerify->getSecVerifier(session) : nullptr;
    rfbsec::UserPasswdPrompt* prompt = userPasswd ? userPasswd->getUserPasswdPrompt(session) : nullptr;
    cmisc::MsgBox* box = msgBox ? msgBox->getMsgBox(session) : nullptr;
    addModule(new cmisc::CModuleFullScreen(session), true);
    addModule(new cmisc::CModuleCloseAlert(session, box), true);
    addModule(new cmisc::CModuleCloseConn(session, box), true);
    addModule(new cmisc::CModuleSendCad(session), true);
    addModule(new cmisc::CModuleKeyCtrl(session), true);
    addModule(new cmisc::CModuleKeyAlt(session), true);
    addModule(new cmisc::CModuleNoMatchingSecTypes(session), true);
    addModule(new cmisc::CModulePtr3Button(session), true);
    addModule(new cmisc::CModulePtrRateLimit(session), true);
    addModule(new cmisc::CModuleReconnector(session), true);
    addModule(new cmisc::CModuleRefresh(session), true);
    addModule(new cmisc::CModuleSecNfn(session), true);
    addModule(new cmisc::CModuleSecurityNone(session, verifier), true);
    addModule(new cmisc::CModuleSecurityZorAuth(session, prompt, verifier), true);
  }

}
