#include "libs/print/tx/DialogPrintReports.h"

#include "lib2/tx/TXUtil.h"
#include "libs/print/CFeaturePrint.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace {

  // The toolkit half of printing comes with the program.
  const bool factoryInstalled = (print::CFeaturePrint::setReportsFactory([](vwr::CSession* s) {
    return static_cast<print::PrintReports*>(new print::DialogPrintReports(s));
  }), true);

}

namespace print {

  DialogPrintReports::DialogPrintReports(vwr::CSession* s) : session(s) {}

  bool DialogPrintReports::setProgress(uint32_t percent) {
    if (!dialog) dialog.reset(new ProgressDlg);
    // The session's window may have come since the last job.
    TXWindow* parent = session && session->desktop ? session->desktop->getTopLevelWindow() : nullptr;
    if (parent && !dialog->isShowing())
      XSetTransientForHint(toolkitDisplay, dialog->xWindow, parent->xWindow);
    return dialog->setProgress(static_cast<int>(percent));
  }

  void DialogPrintReports::jobFinished() {
    if (dialog) dialog->endDialog(true);
  }

}
