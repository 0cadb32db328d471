#ifndef LIBS_PRINT_CFEATUREPRINT_H
#define LIBS_PRINT_CFEATUREPRINT_H

#include "libs/cmisc/COptionsDlgCommon.h"
#include "libs/print/LogPrintReports.h"
#include "libs/vwr/CFeature.h"

namespace cmisc {
  class CFeatureMsgBox;
  class MsgBox;
}

namespace print {

  // "Print": the options of remote printing, a print module per session and
  // the Printing page of the advanced options.
  class CFeaturePrint : public vwr::CFeature, public cmisc::COptionsDlgSectionAdder {
  public:
    // What a session's reports are made by, over the session's message
    // boxes (null when there are none); the module owns them.
    typedef PrintReports* (*ReportsFactory)(vwr::CSession* session, cmisc::MsgBox* msgBox);
    static void setReportsFactory(ReportsFactory factory);

    // msgBox: the feature of the sessions' message boxes, may be null.
    // reports null: each session's from the factory, without one the log.
    explicit CFeaturePrint(vwr::CFeatureMgr* manager, cmisc::CFeatureMsgBox* msgBox = nullptr,
                           PrintReports* reports = nullptr);
    ~CFeaturePrint() override;

    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;
    // While enabled and not connected.
    void addSections(mui::MuConfigDialog* dialog, vwr::CConnOptions* options,
                     bool connected) override;

  private:
    cmisc::CFeatureMsgBox* msgBox;
    LogPrintReports logReports;
    PrintReports* reports;
  };

}

#endif
