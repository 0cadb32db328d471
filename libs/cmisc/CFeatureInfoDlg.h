/*
 * Binds the name "InfoDlg" to the CFeatureOneModule template, whose createModule builds the
 * CModuleInfoDlg for the session it is given.
 */
#ifndef LIBS_CMISC_CFEATUREINFODLG_H
#define LIBS_CMISC_CFEATUREINFODLG_H

#include "libs/cmisc/CFeatureOneModule.h"
#include "libs/cmisc/CModuleInfoDlg.h"

namespace cmisc {

  // "InfoDlg": one CModuleInfoDlg per session.
  class CFeatureInfoDlg : public CFeatureOneModule<CModuleInfoDlg> {
  public:
    explicit CFeatureInfoDlg(vwr::CFeatureMgr* manager) : CFeatureOneModule("InfoDlg", manager) {}
  };

}

#endif
