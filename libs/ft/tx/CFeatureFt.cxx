/*
 * Brings file transfer into a session: ShareFiles is registered with true as its value, and
 * createModule builds the module, passing null for the message boxes where the feature has none.
 */
#include "libs/ft/tx/CFeatureFt.h"

#include "libs/cmisc/CModuleMsgBox.h"
#include "libs/ft/tx/CModuleFt.h"
#include "libs/vwr/CConnOptions.h"

namespace ft {

  CFeatureFt::CFeatureFt(vwr::CFeatureMgr* manager, cmisc::CFeatureMsgBox* msgBox_)
    : vwr::CFeature("Ft", manager), msgBox(msgBox_) {}

  void CFeatureFt::registerParameters(vwr::CConnOptions& options) {
    options.addBoolParameter("ShareFiles", "ft_cfeatureft_param_sharefiles", true, 0);
  }

  void CFeatureFt::createModule(vwr::CSession* session) {
    addModule(new CModuleFt(session, msgBox ? msgBox->getMsgBox(session) : nullptr), true);
  }

}
