#ifndef LIBS_PRINT_TX_DIALOGPRINTREPORTS_H
#define LIBS_PRINT_TX_DIALOGPRINTREPORTS_H

#include "libs/print/LogPrintReports.h"
#include "libs/print/tx/ProgressDlg.h"

#include <memory>

namespace vwr { class CSession; }

namespace print {

  // A session's print reports with windows: progress and Cancel in a
  // progress window kept over the session's window. Failures and the
  // question before closing still take the log's way until the program
  // has a message-box service.
  class DialogPrintReports : public LogPrintReports {
  public:
    // session null: the window stands alone.
    explicit DialogPrintReports(vwr::CSession* session);

    bool setProgress(uint32_t percent) override;
    void jobFinished() override;

    // Null until the first job reports.
    ProgressDlg* getDialog() { return dialog.get(); }

  private:
    vwr::CSession* session;
    // Made by the first job: a session that prints nothing needs no window.
    std::unique_ptr<ProgressDlg> dialog;
  };

}

#endif
