/*
 * Registers the SingleSignOn option and gives each session a module that acts on it.
 */
#include "libs/sso/vwr/CFeatureSso.h"

#include "libs/sso/vwr/CModuleSecuritySSO.h"
#include "libs/vwr/CConnOptions.h"

namespace sso {

  CFeatureSso::CFeatureSso(vwr::CFeatureMgr* manager, const cmisc::SecurityServices& services)
    : cmisc::CFeatureSecurity("Sso", manager, services) {}

  void CFeatureSso::registerParameters(vwr::CConnOptions& options) {
    // CModuleSecuritySSO looks the option up by this exact name.
    options.addBoolParameter("SingleSignOn", "sso_c_param_singlesignon", true, 0);
  }

  void CFeatureSso::createModule(vwr::CSession* session) {
    // The module receives the address of packages, so this feature must outlive its modules.
    addModule(new CModuleSecuritySSO(session, &packages, services.prompt(session),
                                     services.keyGetter(session), services.verifier(session)),
              true);
  }

}
