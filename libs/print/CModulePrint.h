#ifndef LIBS_PRINT_CMODULEPRINT_H
#define LIBS_PRINT_CMODULEPRINT_H

#include "libs/ft/Extension.h"
#include "libs/print/CPrintExtension.h"
#include "libs/print/PrintProgressCallback.h"
#include "libs/print/PrintReports.h"
#include "libs/vwr/CModule.h"

#include <memory>

namespace plat { class BoolParameter; }

namespace print {

  class CPrintConnMgr;

  // A session's printing: the "Printing" engine, enabled on the connection
  // while EnableRemotePrinting is set; the local printer offered whenever
  // the server announces the extension; job progress, print failures and
  // the question before closing during a job go to the reports.
  class CModulePrint : public vwr::CModule,
                       public ft::Extension::PeerCallback,
                       public UnixPrintProgressCallback,
                       public PrintReports::PromptCallback {
  public:
    // reports is not owned.
    CModulePrint(vwr::CSession* session, PrintReports* reports);
    ~CModulePrint() override;

    void connectionChanged(vwr::CConn* conn, bool on) override;
    void optionsChanged(vwr::CConnOptions* options) override;
    bool mayClose() override;

    void peerExtensionChanged(rfb::Connection* conn, bool on) override;
    bool progress(uint32_t percent) override;
    void finished() override;
    void printError(const char* text) override;
    void promptAnswered(bool yes) override;

    virtual void setupPrinter();
    void enableExtension(bool on);

    CPrintExtension extension;
    std::unique_ptr<CPrintConnMgr> connMgr;
    plat::BoolParameter* enablePrinting;
    plat::BoolParameter* changeDefault;
    plat::BoolParameter* scaleOutput;
    PrintReports* reports;
    std::unique_ptr<PrintReports> ownedReports;  // reports, when the module's own
    std::unique_ptr<PrintReports::Prompt> busyPrompt;
  };

}

#endif
