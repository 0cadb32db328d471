#ifndef LIBS_GAXVWR_CFEATUREGAXCOMMON_H
#define LIBS_GAXVWR_CFEATUREGAXCOMMON_H

#include "libs/vwr/CFeature.h"

namespace cmisc {
  class CFeatureMsgBox;
  class CFeatureUserPasswd;
}

namespace gaxVwr {

  // The modules every session has: full screen, the close alert and the
  // close command, keys, readable security failures, the pointer filters,
  // refresh and the two basic security types.
  // Until the identity-check service exists every server is accepted.
  class CFeatureGaxCommon : public vwr::CFeature {
  public:
    // Either service may be null: passwords then come from the stored
    // options alone, and nothing is shown in boxes.
    CFeatureGaxCommon(vwr::CFeatureMgr* manager, cmisc::CFeatureUserPasswd* userPasswd,
                      cmisc::CFeatureMsgBox* msgBox);
    void createModule(vwr::CSession* session) override;

  private:
    cmisc::CFeatureUserPasswd* userPasswd;
    cmisc::CFeatureMsgBox* msgBox;
  };

}

#endif
