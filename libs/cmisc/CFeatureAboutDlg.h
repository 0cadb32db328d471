#ifndef LIBS_CMISC_CFEATUREABOUTDLG_H
#define LIBS_CMISC_CFEATUREABOUTDLG_H

#include "libs/vwr/CFeature.h"

namespace cmisc {

  // "AboutDlg": one CModuleAboutDlg per session.
  class CFeatureAboutDlg : public vwr::CFeature {
  public:
    explicit CFeatureAboutDlg(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
  };

}

#endif
