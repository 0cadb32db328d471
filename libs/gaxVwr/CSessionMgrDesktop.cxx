#include "libs/gaxVwr/CSessionMgrDesktop.h"

#include "libs/cmisc/CFeatureFileOptions.h"
#include "libs/cmisc/CFeatureSecretArg.h"
#include "libs/cmisc/CModuleBadVersion.h"
#include "libs/cmisc/CModuleMinimize.h"
#include "libs/cmisc/CModuleMsgBox.h"
#include "libs/cmisc/CModuleRelPtr.h"
#include "libs/cmisc/CModuleSelectDesktop.h"
#include "libs/cmisc/CModuleUserPasswd.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/cmisc/Messages.h"
#include "libs/gaxVwr/CFeatureGaxCommon.h"
#include "libs/gaxVwr/CFeatureListenMode.h"
#include "libs/gaxVwr/CFeatureMiscAliases.h"
#include "libs/gaxVwr/CModuleNewConn.h"
#include "libs/gaxVwr/Messages.h"
#include "libs/vwr/CConnOptions.h"

namespace gaxVwr {

  namespace {
    const bool translationsRegistered =
      (cmisc::registerTranslations(), registerTranslations(), true);
  }

  CSessionMgrDesktop::CSessionMgrDesktop(vwr::CConnOptions* options, Callback* callback)
    : CSessionMgr(options, callback) {
    // Features are owned by the manager from their construction on, so one
    // that throws leaves the earlier ones to the manager's destructor.
    auto* userPasswd = new cmisc::CFeatureUserPasswdGax(this);
    auto* msgBox = new cmisc::CFeatureMsgBoxGax(this);
    new cmisc::CFeatureTcpConnect(this);
    new cmisc::CFeatureBadVersion(this);
    new CFeatureNewConn(this);
    new CFeatureGaxCommon(this, userPasswd, msgBox);
    new cmisc::CFeatureSelectDesktop(this);
    new cmisc::CFeatureMinimize(this);
    new cmisc::CFeatureRelPtr(this);
    new cmisc::CFeatureSecurityTicket(this);
    new cmisc::CFeatureSecurityS3(this);
    new CFeatureMiscAliases(this);
    new CFeatureListenMode(this, &listenerChildIo, &optionWords);
    new cmisc::CFeatureFileOptions(this);
    enableAll(true);
    registerParameters(*options);
  }

  CSessionMgrDesktop::~CSessionMgrDesktop() {}

}
