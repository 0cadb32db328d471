#ifndef LIBS_GAXVWR_CFEATUREGAXCOMMON_H
#define LIBS_GAXVWR_CFEATUREGAXCOMMON_H

#include "libs/vwr/CFeature.h"

namespace cmisc {
  class CFeatureMsgBox;
  class CFeatureSecVerify;
  class CFeatureUserPasswd;
}

namespace gaxVwr {

  // The modules every session has: full screen, the close alert and the
  // close command, keys, readable security failures, the pointer filters,
  // refresh, the encryption banner and the two basic security types.
  class CFeatureGaxCommon : public vwr::CFeature {
  public:
    // Any service may be null: every server is then accepted, passwords
    // come from the stored options alone, and nothing is shown in boxes.
    CFeatureGaxCommon(vwr::CFeatureMgr* manager, cmisc::CFeatureSecVerify* secVerify,
                      cmisc::CFeatureUserPasswd* userPasswd, cmisc::CFeatureMsgBox* msgBox);
    void createModule(vwr::CSession* session) override;

  private:
    cmisc::CFeatureSecVerify* secVerify;
    cmisc::CFeatureUserPasswd* userPasswd;
    cmisc::CFeatureMsgBox* msgBox;
  };

}

#endif
