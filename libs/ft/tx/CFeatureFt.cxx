#include "libs/ft/tx/CFeatureFt.h"

#include "libs/ft/tx/CModuleFt.h"
#include "libs/vwr/CConnOptions.h"

namespace ft {

  CFeatureFt::CFeatureFt(vwr::CFeatureMgr* manager) : vwr::CFeature("Ft", manager) {}

  void CFeatureFt::registerParameters(vwr::CConnOptions& options) {
    options.addBoolParameter("ShareFiles", "ft_cfeatureft_param_sharefiles", true, 0);
  }

  void CFeatureFt::createModule(vwr::CSession* session) { addModule(new CModuleFt(session), true); }

}
