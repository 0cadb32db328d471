/*
 * Binds CModuleVirtualMedia to the VirtualMedia feature name through the CFeatureOneModule
 * template, so the class body needs only a constructor that passes the manager on.
 */
#ifndef LIBS_CMISC_CFEATUREVIRTUALMEDIA_H
#define LIBS_CMISC_CFEATUREVIRTUALMEDIA_H

#include "libs/cmisc/CFeatureOneModule.h"
#include "libs/cmisc/CModuleVirtualMedia.h"

namespace cmisc {

  // "VirtualMedia": one CModuleVirtualMedia per session; no parameters.
  class CFeatureVirtualMedia : public CFeatureOneModule<CModuleVirtualMedia> {
  public:
    explicit CFeatureVirtualMedia(vwr::CFeatureMgr* manager) : CFeatureOneModule("VirtualMedia", manager) {}
  };

}

#endif
