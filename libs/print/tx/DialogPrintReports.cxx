#include "libs/print/tx/DialogPrintReports.h"

#include "lib2/mui/MuMessageBox.h"
#include "lib2/tx/TXUtil.h"
#include "libs/cmisc/MsgBox.h"
#include "libs/print/CFeaturePrint.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

#include <memory>

namespace {

  // The toolkit half of printing comes with the program.
  const bool factoryInstalled =
    (print::CFeaturePrint::setReportsFactory([](vwr::CSession* s, cmisc::MsgBox* m) {
       return static_cast<print::PrintReports*>(new print::DialogPrintReports(s, m));
     }),
     true);

  // Yes and No with the question icon, No the default: closing is not
  // what a user who pressed Return by mistake means.
  const int questionFlags = mui::MuMessageBox::YesNo | mui::MuMessageBox::Question | 0x100;

  // A question shown by the message-box service; deleting it closes the box.
  class BoxPrompt : public print::PrintReports::Prompt, public cmisc::MsgBox::Callback {
  public:
    BoxPrompt(cmisc::MsgBox* service, const char* text, print::PrintReports::PromptCallback* cb)
      : callback(cb), box(service->show(this, text, questionFlags, nullptr)) {}
    // The callback may delete this prompt.
    void msgBoxDone(bool yes) override { callback->promptAnswered(yes); }

  private:
    print::PrintReports::PromptCallback* callback;
    std::unique_ptr<cmisc::MsgBox::Dialog> box;
  };

}

namespace print {

  DialogPrintReports::DialogPrintReports(vwr::CSession* s, cmisc::MsgBox* m)
    : session(s), msgBox(m) {}

  TXWindow* DialogPrintReports::sessionWindow() const {
    return session && session->desktop ? session->desktop->getTopLevelWindow() : nullptr;
  }

  bool DialogPrintReports::setProgress(uint32_t percent) {
    if (!dialog) dialog.reset(new ProgressDlg);
    // The session's window may have come since the last job.
    TXWindow* parent = sessionWindow();
    if (parent && !dialog->isShowing())
      XSetTransientForHint(toolkitDisplay, dialog->xWindow, parent->xWindow);
    return dialog->setProgress(static_cast<int>(percent));
  }

  void DialogPrintReports::jobFinished() {
    if (dialog) dialog->endDialog(true);
  }

  void DialogPrintReports::printError(const char* text) {
    // Modal: the job's next document waits until the user has seen this.
    mui::MuMessageBox box(nullptr, text, mui::MuMessageBox::OkOnly | mui::MuMessageBox::Error, nullptr,
                          nullptr, true, sessionWindow());
    box.run();
  }

  PrintReports::Prompt* DialogPrintReports::ask(const char* text, PromptCallback* callback) {
    if (!msgBox) return LogPrintReports::ask(text, callback);
    return new BoxPrompt(msgBox, text, callback);
  }

}
