#ifndef LIBS_PRINT_CFEATUREPRINT_H
#define LIBS_PRINT_CFEATUREPRINT_H

#include "libs/print/LogPrintReports.h"
#include "libs/vwr/CFeature.h"

namespace print {

  // "Print": the options of remote printing and a print module per session.
  class CFeaturePrint : public vwr::CFeature {
  public:
    // reports null: progress and failures go to the log.
    explicit CFeaturePrint(vwr::CFeatureMgr* manager, PrintReports* reports = nullptr);

    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;

  private:
    LogPrintReports logReports;
    PrintReports* reports;
  };

}

#endif
