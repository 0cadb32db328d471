#ifndef LIBS_GAXVWR_CFEATUREGAXCOMMON_H
#define LIBS_GAXVWR_CFEATUREGAXCOMMON_H

#include "libs/vwr/CFeature.h"

namespace gaxVwr {

  // The modules every session has; today the pointer filters and the two
  // basic security types.
  // Until the identity-check and credential-prompt services exist, every
  // server is accepted and passwords come from the stored options.
  class CFeatureGaxCommon : public vwr::CFeature {
  public:
    explicit CFeatureGaxCommon(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
  };

}

#endif
