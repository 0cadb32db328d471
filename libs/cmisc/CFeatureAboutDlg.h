/*
 * Binds the name "AboutDlg" to the CFeatureOneModule template, whose createModule builds the
 * CModuleAboutDlg for the session it is given.
 */
#ifndef LIBS_CMISC_CFEATUREABOUTDLG_H
#define LIBS_CMISC_CFEATUREABOUTDLG_H

#include "libs/cmisc/CFeatureOneModule.h"
#include "libs/cmisc/CModuleAboutDlg.h"

namespace cmisc {

  // "AboutDlg": one CModuleAboutDlg per session.
  class CFeatureAboutDlg : public CFeatureOneModule<CModuleAboutDlg> {
  public:
    explicit CFeatureAboutDlg(vwr::CFeatureMgr* manager) : CFeatureOneModule("AboutDlg", manager) {}
  };

}

#endif
