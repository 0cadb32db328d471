#ifndef LIBS_PRINT_TX_DIALOGPRINTREPORTS_H
#define LIBS_PRINT_TX_DIALOGPRINTREPORTS_H

#include "libs/print/LogPrintReports.h"
#include "libs/print/tx/ProgressDlg.h"

#include <memory>

namespace cmisc { class MsgBox; }
namespace vwr { class CSession; }

namespace print {

  // A session's print reports with windows: progress and Cancel in a
  // progress window kept over the session's window, each failure in a
  // modal error box, and the question before closing in a box of the
  // session's message-box service.
  class DialogPrintReports : public LogPrintReports {
  public:
    // session null: the windows stand alone. msgBox null: the question
    // takes the log's way.
    DialogPrintReports(vwr::CSession* session, cmisc::MsgBox* msgBox);

    bool setProgress(uint32_t percent) override;
    void jobFinished() override;
    // Returns once the user has closed the box.
    void printError(const char* text) override;
    Prompt* ask(const char* text, PromptCallback* callback) override;

    // Null until the first job reports.
    ProgressDlg* getDialog() { return dialog.get(); }

  private:
    // The session window's top-level window, once there is one.
    TXWindow* sessionWindow() const;

    vwr::CSession* session;
    cmisc::MsgBox* msgBox;
    // Made by the first job: a session that prints nothing needs no window.
    std::unique_ptr<ProgressDlg> dialog;
  };

}

#endif
