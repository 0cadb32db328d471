/*
 * Decides whether the end of a connection deserves a message box, and reports back through the
 * callback when the matter is settled. alert() either shows a box and leaves alertDone() to
 * msgBoxDone(), or calls alertDone() itself.
 */
#include "libs/cmisc/CModuleCloseAlert.h"

#include "lib2/mui/MuMessageBox.h"
#include "libs/rfb/ConnClose.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  plat::BoolParameter CModuleCloseAlert::hideCloseAlert(
    "HideCloseAlert", plat::TextKey("cmisc_param_hideclosealert"), false);

  CModuleCloseAlert::CModuleCloseAlert(vwr::CSession* session, MsgBox* msgBox)
    : vwr::CModule(session), msgBox(msgBox) {
    useCloseAlert(this);
  }

  CModuleCloseAlert::~CModuleCloseAlert() {}

  void CModuleCloseAlert::alert(vwr::CloseAlert::Callback* alertCallback) {
    callback = alertCallback;
    box.reset();
    const char* text = nullptr;
    if (vwr::CConn* conn = session->conn.get()) {
      const rfb::ConnClose& reason = conn->closeReason();
      // The specific text wins over the general message; both may be missing, which the test below
      // catches.
      text = reason.text.get() ? reason.text.get() : reason.message;
      bool marked = reason.reason & 1;
      // An incoming session stays silent unless its connection got as far as being initialised.
      bool mayShow = !session->incoming || conn->initialised;
      if (!marked || !text || !*text || !mayShow)
        text = nullptr;
    }
    if (text && !hideCloseAlert && msgBox) {
      int flags = mui::MuMessageBox::OkOnly |
        (session->connectedOnce ? mui::MuMessageBox::Info : mui::MuMessageBox::Error);
      box.reset(msgBox->show(this, text, flags, nullptr));
      return;
    }
    // Nothing to show: the caller is waiting for alertDone() and must be told at once.
    callback->alertDone();
  }

  void CModuleCloseAlert::msgBoxDone(bool) {
    box.reset();
    callback->alertDone();
  }

}
