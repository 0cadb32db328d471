/*
 * Ties the transfer window to one session: built with the module when a display exists, and made
 * transient for the desktop's top-level window.
 */
#include "libs/ft/tx/CModuleFt.h"

#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

#include <X11/Xutil.h>

namespace ft {

  CModuleFt::CModuleFt(vwr::CSession* session, cmisc::MsgBox* msgBox)
    : CModuleFtBase(session, msgBox), manager(&extension) {
    // Without a display (a session driven without windows) the module
    // transfers without its window.
    if (!toolkitDisplay) return;
    dialog.reset(new FileTransferDialog(&autoDownloader, manager.uploadManager(), false, nullptr));
    if (TXWindow* top = session->desktop ? session->desktop->getTopLevelWindow() : nullptr)
      XSetTransientForHint(toolkitDisplay, dialog->xWindow, top->xWindow);
  }

  CModuleFt::~CModuleFt() {
    // The window holds pointers to the downloader and the upload manager, so it goes while both
    // exist.
    dialog.reset();
    leaveConnection();
  }

}
