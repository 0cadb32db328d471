#ifndef LIBS_CMISC_CFEATUREKEEPALIVE_H
#define LIBS_CMISC_CFEATUREKEEPALIVE_H

#include "libs/vwr/CFeature.h"

namespace cmisc {

  // "KeepAlive": the options KeepAliveInterval and KeepAliveResponseTimeout
  // and one CModuleKeepAlive per session.
  class CFeatureKeepAlive : public vwr::CFeature {
  public:
    explicit CFeatureKeepAlive(vwr::CFeatureMgr* manager);
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;
  };

}

#endif
