#include "libs/cmisc/CModuleOptionsDlg.h"

#include "lib1/loc/Localize.h"
#include "libs/cmisc/OptionsMessages.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {

    const OptionsMessageCatalogue texts;

    const int toolbarGroup = 1, f8MenuGroup = 4;

  }

  CFeatureOptionsDlg* CFeatureOptionsDlg::instance = nullptr;

  CFeatureOptionsDlg::CFeatureOptionsDlg(vwr::CFeatureMgr* manager)
    : vwr::CFeature("OptionsDlg", manager) {
    instance = this;
  }

  CFeatureOptionsDlg::~CFeatureOptionsDlg() {
    if (instance == this) instance = nullptr;
  }

  void CFeatureOptionsDlg::createModule(vwr::CSession* session) {
    addModule(new CModuleOptionsDlg(session), true);
  }

  CModuleOptionsDlg::CModuleOptionsDlg(vwr::CSession* session) : vwr::CModule(session) {
    session->toolbar->addItem(toolbarGroup, LOC_TRANSLATE("cmisc_optionsdlg_tb"), "options", this, 0);
    session->toolbar->updatePosition();
    session->f8Menu->addItem(f8MenuGroup, LOC_TRANSLATE("cmisc_optionsdlg_f8menu"), nullptr, this, 0);
    session->f8Menu->spareHook();
  }

  CModuleOptionsDlg::~CModuleOptionsDlg() {
    controller.reset();
    session->toolbar->removeItems(this);
    session->f8Menu->removeItems(this);
  }

  void CModuleOptionsDlg::menuAction(vwr::MenuEntry*) { showDialog(); }

  void CModuleOptionsDlg::showDialog() {
    if (session->desktop) session->desktop->requestExitFullScreen();
    controller.reset();
    controller.reset(new COptionsDlg(&session->options, session));
    controller->show();
  }

}
