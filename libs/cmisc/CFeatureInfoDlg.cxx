/*
 * Adds a new CModuleInfoDlg, built on the given session, each time createModule is called for one.
 */
#include "libs/cmisc/CFeatureInfoDlg.h"

#include "libs/cmisc/CModuleInfoDlg.h"

namespace cmisc {

  CFeatureInfoDlg::CFeatureInfoDlg(vwr::CFeatureMgr* manager) : vwr::CFeature("InfoDlg", manager) {}

  void CFeatureInfoDlg::createModule(vwr::CSession* session) {
    addModule(new CModuleInfoDlg(session), true);
  }

}
