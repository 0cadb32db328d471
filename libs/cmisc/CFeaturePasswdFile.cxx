#include "libs/cmisc/CFeaturePasswdFile.h"

#include "libs/cmisc/CModulePasswdFile.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CConnOptions.h"

namespace cmisc {

  namespace {
    MessageCatalogue messages;
  }

  CFeaturePasswdFile::CFeaturePasswdFile(vwr::CFeatureMgr* manager)
    : vwr::CFeature("PasswdFile", manager) {}

  void CFeaturePasswdFile::registerParameters(vwr::CConnOptions& options) {
    options.addStringParameter("PasswordFile", "cmisc_param_passwordfile", "", 1);
  }

  // Listed with the feature too, so that disabling it removes the module
  // and enabling it again does not add a second one.
  void CFeaturePasswdFile::createModule(vwr::CSession* session) {
    addModule(new CModulePasswdFile(session), true);
  }

}
