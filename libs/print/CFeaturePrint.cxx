/*
 * Plugs remote printing into the viewer: it defines the print options, gives a session its
 * CModulePrint and adds the Printing page to the options dialog. createModule also settles where
 * the module's reports go. CModulePrint and COptionsPrint look options up by the name strings
 * registered here, so these have to change together.
 */
#include "libs/print/CFeaturePrint.h"

#include "lib2/mui/MuConfigDialog.h"
#include "libs/cmisc/CModuleMsgBox.h"
#include "libs/print/CModulePrint.h"
#include "libs/print/COptionsPrint.h"
#include "libs/vwr/CConnOptions.h"

namespace print {

  namespace {

    CFeaturePrint::ReportsFactory reportsFactory = nullptr;

  }

  void CFeaturePrint::setReportsFactory(ReportsFactory factory) { reportsFactory = factory; }

  CFeaturePrint::CFeaturePrint(vwr::CFeatureMgr* manager, cmisc::CFeatureMsgBox* m,
                               PrintReports* r)
    : vwr::CFeature("Print", manager), msgBox(m), reports(r) {
    cmisc::registerSectionAdder(this, true);
  }

  CFeaturePrint::~CFeaturePrint() { cmisc::registerSectionAdder(this, false); }

  void CFeaturePrint::registerParameters(vwr::CConnOptions& options) {
    options.addBoolParameter("EnableRemotePrinting", "print_c_param_enableremoteprinting", true, 0);
    options.addBoolParameter("ChangeServerDefaultPrinter",
                             "print_c_param_changeserverdefaultprinter", true, 0);
    options.addBoolParameter("ScalePrintOutput", "print_c_param_scaleprintoutput", true, 0);
  }

  void CFeaturePrint::createModule(vwr::CSession* session) {
    CModulePrint* module;
    // Reports passed to the constructor win over the factory; with neither, modules share
    // logReports, which lives in this feature, so the feature must outlive them.
    if (reports || !reportsFactory) {
      module = new CModulePrint(session, reports ? reports : &logReports);
    } else {
      PrintReports* own = reportsFactory(session, msgBox ? msgBox->getMsgBox(session) : nullptr);
      module = new CModulePrint(session, own);
      // The module's reports pointer does not own; this one frees the object made for the session.
      // Shared reports must not be put here.
      module->ownedReports.reset(own);
    }
    addModule(module, true);
  }

  void CFeaturePrint::addSections(mui::MuConfigDialog* dialog, vwr::CConnOptions*,
                                  bool connected) {
    if (!isEnabled() || connected) return;
    dialog->addSection(new COptionsPrint(dialog));
  }

}
