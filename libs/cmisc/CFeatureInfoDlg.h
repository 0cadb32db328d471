#ifndef LIBS_CMISC_CFEATUREINFODLG_H
#define LIBS_CMISC_CFEATUREINFODLG_H

#include "libs/vwr/CFeature.h"

namespace cmisc {

  // "InfoDlg": one CModuleInfoDlg per session.
  class CFeatureInfoDlg : public vwr::CFeature {
  public:
    explicit CFeatureInfoDlg(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
  };

}

#endif
