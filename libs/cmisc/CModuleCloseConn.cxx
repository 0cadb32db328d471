/*
 * Closes the session on command, with a question in between when the command came from the
 * toolbar. menuAction() sets confirm around session->close(true), and mayClose() reads it: it
 * refuses the close and shows the box, whose answer arrives in msgBoxDone().
 */
#include "libs/cmisc/CModuleCloseConn.h"

#include "lib1/plat/Messages.h"
#include "lib2/mui/MuMessageBox.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  CModuleCloseConn::CModuleCloseConn(vwr::CSession* session, MsgBox* msgBox)
    : CModuleCommand(session), msgBox(msgBox) {
    addToolbarEntry(0, "cmisc_closeconn_tb", "close");
    addF8Entry(4, "cmisc_closeconn_f8menu");
  }

  CModuleCloseConn::~CModuleCloseConn() {}

  void CModuleCloseConn::menuAction(ui::Menu::Item* item) {
    // The earlier value is put back, so confirm holds only during this call.
    bool earlier = confirm;
    confirm = item == toolbarEntry;
    session->close(true);
    confirm = earlier;
  }

  bool CModuleCloseConn::mayClose() {
    if (!confirm || !msgBox)
      return true;
    // Cleared first, since a single reset would create the new box before destroying the old one.
    confirmation.reset();
    confirmation.reset(msgBox->show(this, PLAT_TEXT("cmisc_closeconn_prompt"),
                                    mui::MuMessageBox::YesNo | mui::MuMessageBox::Question,
                                    nullptr));
    return false;
  }

  void CModuleCloseConn::msgBoxDone(bool yes) {
    confirmation.reset();
    if (yes)
      session->close(false);
  }

  // A question about the previous connection must not outlive it.
  void CModuleCloseConn::connectionChanged(vwr::CConn*, bool) { confirmation.reset(); }

}
