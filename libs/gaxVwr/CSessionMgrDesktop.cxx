/*
 * Assembles the desktop viewer's session manager by constructing its features and connecting those
 * that depend on one another. Shared services such as secVerify, userPasswd, rsaKey and msgBox are
 * built ahead of their users, which take them as constructor arguments. Parameters are registered
 * at the end of the constructor, so command-line words can be read only once it has returned. From
 * then on the base class offers each word to the features, and the first whose handleArg accepts
 * it takes it.
 */
#include "libs/gaxVwr/CSessionMgrDesktop.h"

#include "libs/chat/CFeatureChat.h"
#include "libs/cmisc/CFeatureAboutDlg.h"
#include "libs/cmisc/CFeatureCtrlComms.h"
#include "libs/cmisc/CFeatureFileOptions.h"
#include "libs/cmisc/CFeatureIdStoreGax.h"
#include "libs/cmisc/CFeatureInfoDlg.h"
#include "libs/cmisc/CModuleF8Menu.h"
#include "libs/cmisc/CFeatureKeepAlive.h"
#include "libs/cmisc/CFeaturePasswdFile.h"
#include "libs/cmisc/CFeatureRsaKeyGax.h"
#include "libs/cmisc/CFeatureSaveConn.h"
#include "libs/cmisc/CFeatureSecVerifyGax.h"
#include "libs/cmisc/CFeatureSecurityCiphers.h"
#include "libs/cmisc/CFeatureSecurity.h"
#include "libs/cmisc/CFeatureVirtualMedia.h"
#include "libs/cmisc/CModuleToolbar.h"
#include "libs/cmisc/CModuleBadVersion.h"
#include "libs/cmisc/CModuleMinimize.h"
#include "libs/cmisc/CModuleMsgBox.h"
#include "libs/cmisc/CModuleOptionsDlg.h"
#include "libs/cmisc/CModuleRelPtr.h"
#include "libs/cmisc/CModuleSelectDesktop.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/cmisc/CModuleUserPasswd.h"
#include "libs/cmisc/Messages.h"
#include "libs/cmisc/desktop/CModuleNewConnDlg.h"
#include "libs/gaxVwr/CFeatureGaxCommon.h"
#include "libs/gaxVwr/CFeatureListenMode.h"
#include "libs/gaxVwr/CFeatureMiscAliases.h"
#include "libs/gaxVwr/CModuleNewConn.h"
#include "libs/gaxVwr/Messages.h"
#include "libs/ft/tx/CFeatureFt.h"
#include "libs/print/CFeaturePrint.h"
#include "libs/print/MessageCatalogue.h"
#include "libs/sso/Messages.h"
#include "libs/sso/vwr/CFeatureSso.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/zeroconf/CModuleZeroconf.h"

namespace gaxVwr {

  namespace {
    // The comma operator runs the three registrations from left to right during static
    // initialisation; the constant exists only to carry those calls.
    const bool translationsRegistered =
      (cmisc::registerTranslations(), registerTranslations(), sso::initMessages(), true);
    print::MessageCatalogue printCatalogue;
  }

  // options must not be null, as the last statement dereferences it.
  CSessionMgrDesktop::CSessionMgrDesktop(vwr::CConnOptions* options, Callback* callback)
    : CSessionMgr(options, callback) {
    // Features are owned by the manager from their construction on, so one
    // that throws leaves the earlier ones to the manager's destructor.
    auto* idStore = new cmisc::CFeatureIdStoreGax(this);
    auto* secVerify = new cmisc::CFeatureSecVerifyGax(this, idStore);
    auto* userPasswd = new cmisc::CFeatureUserPasswdGax(this);
    auto* rsaKey = new cmisc::CFeatureRsaKeyGax(this);
    // Before every feature whose modules add menu entries.
    new cmisc::CFeatureF8Menu(this);
    auto* msgBox = new cmisc::CFeatureMsgBoxGax(this);
    new cmisc::CFeatureToolbar(this);
    new cmisc::CFeatureKeepAlive(this);
    new cmisc::CFeatureTcpConnect(this);
    // Kept in variables because the new-connection feature below takes both.
    vwr::CFeature* optionsDlg = new cmisc::CFeatureOptionsDlg(this);
    vwr::CFeature* about = new cmisc::CFeatureAboutDlg(this);
    new cmisc::CFeatureBadVersion(this);
    new CFeatureNewConn(this);
    new cmisc::CFeatureSaveConn(this);
    new cmisc::CFeatureNewConnDlg(this, optionsDlg, about);
    new cmisc::CFeatureInfoDlg(this);
    new CFeatureGaxCommon(this, secVerify, userPasswd, msgBox);
    new cmisc::CFeatureSelectDesktop(this);
    new cmisc::CFeatureMinimize(this);
    new cmisc::CFeatureRelPtr(this);
    // The bundle must be complete before the first feature gets it. The security features built
    // without it take just secVerify and rsaKey, so userPasswd is not handed to them.
    cmisc::SecurityServices services;
    services.secVerify = secVerify;
    services.userPasswd = userPasswd;
    services.rsaKey = rsaKey;
    new cmisc::CFeatureSecurityArd(this, services);
    new cmisc::CFeatureSecurityNoneCiphers(this, secVerify, rsaKey);
    new cmisc::CFeatureSecurityRA2(this, services);
    new cmisc::CFeatureSecurityRA4(this, secVerify, rsaKey);
    new cmisc::CFeatureSecurityTicket(this, services);
    new cmisc::CFeatureSecurityS3(this, services);
    new sso::CFeatureSso(this, services);
    new zeroconf::CFeatureZeroconf(this);
    new print::CFeaturePrint(this, msgBox);
    new ft::CFeatureFt(this, msgBox);
    new cmisc::CFeatureVirtualMedia(this);
    new chat::CFeatureChat(this);
    new cmisc::CFeatureCtrlComms(this);
    new CFeatureMiscAliases(this);
    // Both addresses are of globals shared with the base class: "-listenerchild" fills
    // listenerChildIo, which newSession releases to the session it starts, and optionWords
    // collects the words of "-listeneroptions" beside those processArg consumed.
    new CFeatureListenMode(this, &listenerChildIo, &optionWords);
    new cmisc::CFeatureFileOptions(this, &optionWords);
    new cmisc::CFeaturePasswdFile(this);
    enableAll(true);
    // Has to follow the last construction: CFeatureListenMode keeps the options it gets here, and
    // without them it would refuse the words of "-listeneroptions".
    registerParameters(*options);
  }

  CSessionMgrDesktop::~CSessionMgrDesktop() {}

}
