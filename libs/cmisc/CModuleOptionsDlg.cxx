/*
 * Opens the options dialog of a session from its toolbar or F8 entry. The feature makes a module
 * for each session, and menuAction leads to showDialog, which builds a dialog on the session's own
 * options.
 */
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
    // Tested so that destroying an older feature does not clear the pointer of a newer one.
    if (instance == this) instance = nullptr;
  }

  void CFeatureOptionsDlg::createModule(vwr::CSession* session) {
    addModule(new CModuleOptionsDlg(session), true);
  }

  CModuleOptionsDlg::CModuleOptionsDlg(vwr::CSession* session) : CModuleCommand(session) {
    addToolbarEntry(toolbarGroup, "cmisc_optionsdlg_tb", "options");
    addF8Entry(f8MenuGroup, "cmisc_optionsdlg_f8menu");
  }

  CModuleOptionsDlg::~CModuleOptionsDlg() { controller.reset(); }

  void CModuleOptionsDlg::menuAction(ui::Menu::Item*) { showDialog(); }

  void CModuleOptionsDlg::showDialog() {
    if (session->desktop) session->desktop->requestExitFullScreen();
    // Destroys the old dialog first; the next line alone would build the new one while the old
    // still existed.
    controller.reset();
    controller.reset(new COptionsDlg(&session->options, session));
    controller->show();
  }

}
