#include "libs/ft/tx/CModuleFt.h"

#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

#include <X11/Xutil.h>

namespace ft {

  CModuleFt::CModuleFt(vwr::CSession* session)
    : CModuleFtBase(session), manager(&extension) {
    // Without a display (a session driven without windows) the module
    // transfers without its window.
    if (!toolkitDisplay) return;
    dialog.reset(new FileTransferDialog(&autoDownloader, manager.uploadManager(), false, nullptr));
    if (TXWindow* top = session->desktop ? session->desktop->getTopLevelWindow() : nullptr)
      XSetTransientForHint(toolkitDisplay, dialog->xWindow, top->xWindow);
  }

  CModuleFt::~CModuleFt() {
    answerTimer.stop();
    busyPrompt.reset();
    dialog.reset();
  }

  void CModuleFt::showBusyPrompt(const char* text) {
    closeBusyPrompt();
    busyPrompt.reset(new tx::TXMsgBox(nullptr, text,
                                      tx::TXMsgBox::YesNo | tx::TXMsgBox::IconQuestion |
                                        tx::TXMsgBox::DefaultLast));
    busyPrompt->callback = this;
    busyPrompt->show();
  }

  void CModuleFt::closeBusyPrompt() {
    answerTimer.stop();
    busyPrompt.reset();
  }

  void CModuleFt::dialogDone(tx::TXDialog* d, bool result) {
    if (d != busyPrompt.get()) return;
    answer = result;
    answerTimer.start(0);
  }

  bool CModuleFt::timerExpired(plat::Timer*) {
    busyPromptAnswered(answer);
    return false;
  }

}
