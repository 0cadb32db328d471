#ifndef LIBS_CMISC_CFEATUREVIRTUALMEDIA_H
#define LIBS_CMISC_CFEATUREVIRTUALMEDIA_H

#include "libs/vwr/CFeature.h"

namespace cmisc {

  // "VirtualMedia": one CModuleVirtualMedia per session; no parameters.
  class CFeatureVirtualMedia : public vwr::CFeature {
  public:
    explicit CFeatureVirtualMedia(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
  };

}

#endif
