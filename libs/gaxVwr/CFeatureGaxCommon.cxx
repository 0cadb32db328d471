#include "libs/gaxVwr/CFeatureGaxCommon.h"

#include "lib1/plat/LogWriter.h"
#include "libs/cmisc/CModulePtr3Button.h"
#include "libs/cmisc/CModulePtrRateLimit.h"
#include "libs/cmisc/CModuleReconnector.h"
#include "libs/cmisc/CModuleSecurityNone.h"
#include "libs/cmisc/CModuleSecurityZorAuth.h"

namespace gaxVwr {

  namespace {
    plat::LogWriter vlog("CFeatureGaxCommon");
  }

  CFeatureGaxCommon::CFeatureGaxCommon(vwr::CFeatureMgr* manager)
    : vwr::CFeature("GaxCommon", manager) {}

  void CFeatureGaxCommon::createModule(vwr::CSession* session) {
    addModule(new cmisc::CModulePtr3Button(session), true);
    addModule(new cmisc::CModulePtrRateLimit(session), true);
    addModule(new cmisc::CModuleReconnector(session), true);
    addModule(new cmisc::CModuleSecurityNone(session, nullptr), true);
    addModule(new cmisc::CModuleSecurityZorAuth(session, nullptr, nullptr), true);
  }

}
