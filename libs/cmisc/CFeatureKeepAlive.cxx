/*
 * Registers two integer options and adds a CModuleKeepAlive to a session when asked.
 */
#include "libs/cmisc/CFeatureKeepAlive.h"

#include "libs/cmisc/CModuleKeepAlive.h"
#include "libs/vwr/CConnOptions.h"

#include <climits>

namespace cmisc {

  CFeatureKeepAlive::CFeatureKeepAlive(vwr::CFeatureMgr* manager)
    : vwr::CFeature("KeepAlive", manager) {}

  void CFeatureKeepAlive::registerParameters(vwr::CConnOptions& options) {
    // The limits span the whole int range, so code that reads either option has to cope with zero
    // and negative values.
    options.addIntParameter("KeepAliveInterval", "cmisc_param_keepaliveinterval", 60, 0, INT_MIN,
                            INT_MAX);
    options.addIntParameter("KeepAliveResponseTimeout", "cmisc_param_keepaliveresponsetimeout", 0,
                            0, INT_MIN, INT_MAX);
  }

  void CFeatureKeepAlive::createModule(vwr::CSession* session) {
    addModule(new CModuleKeepAlive(session), true);
  }

}
