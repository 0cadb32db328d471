/*
 * Names the VirtualMedia feature to its manager and adds a new CModuleVirtualMedia to the session
 * it is given.
 */
#include "libs/cmisc/CFeatureVirtualMedia.h"

#include "libs/cmisc/CModuleVirtualMedia.h"

namespace cmisc {

  CFeatureVirtualMedia::CFeatureVirtualMedia(vwr::CFeatureMgr* manager)
    : vwr::CFeature("VirtualMedia", manager) {}

  void CFeatureVirtualMedia::createModule(vwr::CSession* session) {
    addModule(new CModuleVirtualMedia(session), true);
  }

}
