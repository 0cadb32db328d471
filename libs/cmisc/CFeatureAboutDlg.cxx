/*
 * Adds a new CModuleAboutDlg, built on the given session, each time createModule is called for
 * one.
 */
#include "libs/cmisc/CFeatureAboutDlg.h"

#include "libs/cmisc/CModuleAboutDlg.h"

namespace cmisc {

  CFeatureAboutDlg::CFeatureAboutDlg(vwr::CFeatureMgr* manager) : vwr::CFeature("AboutDlg", manager) {}

  void CFeatureAboutDlg::createModule(vwr::CSession* session) {
    addModule(new CModuleAboutDlg(session), true);
  }

}
