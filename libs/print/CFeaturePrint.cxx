#include "libs/print/CFeaturePrint.h"

#include "libs/print/CModulePrint.h"
#include "libs/vwr/CConnOptions.h"

namespace print {

  CFeaturePrint::CFeaturePrint(vwr::CFeatureMgr* manager, PrintReports* r)
    : vwr::CFeature("Print", manager), reports(r ? r : &logReports) {}

  void CFeaturePrint::registerParameters(vwr::CConnOptions& options) {
    options.addBoolParameter("EnableRemotePrinting", "print_c_param_enableremoteprinting", true, 0);
    options.addBoolParameter("ChangeServerDefaultPrinter",
                             "print_c_param_changeserverdefaultprinter", true, 0);
    options.addBoolParameter("ScalePrintOutput", "print_c_param_scaleprintoutput", true, 0);
  }

  void CFeaturePrint::createModule(vwr::CSession* session) {
    addModule(new CModulePrint(session, reports), true);
  }

}
