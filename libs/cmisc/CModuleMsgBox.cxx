/*
 * Shows message boxes without waiting for the answer: show returns a running dialog at once. A
 * button or a close reaches the dialog as the box's observer, answer stores the result and starts
 * a timer, and timerExpired passes the result to the callback.
 */
#include "libs/cmisc/CModuleMsgBox.h"

#include "lib2/mui/MuDialog.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"

namespace cmisc {

  CFeatureMsgBoxGax::CFeatureMsgBoxGax(vwr::CFeatureMgr* manager)
    : CFeatureMsgBox("MsgBox", manager) {}

  void CFeatureMsgBoxGax::createModule(vwr::CSession* session) {
    addModule(new CModuleMsgBox(session), true);
  }

  MsgBox* CFeatureMsgBoxGax::getMsgBox(vwr::CSession* session) {
    // The cast keeps a null from findModule null, so callers must test the result.
    return dynamic_cast<CModuleMsgBox*>(findModule(session));
  }

  CModuleMsgBox::DialogImpl::DialogImpl(MsgBox::Callback* callback, const char* text, int flags,
                                        const char* title, void* parentNative)
    : box(nullptr, text, flags, title, nullptr, false, parentNative), timer(this),
      callback(callback) {
    box.getDialog()->addObserver(this);
    box.run();
  }

  CModuleMsgBox::DialogImpl::~DialogImpl() {
    // A pending answer is dropped here, so the callback is not called for a deleted dialog.
    timer.stop();
    box.getDialog()->addObserver(this, false);
  }

  void CModuleMsgBox::DialogImpl::answer() {
    yes = box.getResult();
    // The callback waits for the timer instead of running inside the box's own notification, where
    // deleting the dialog would destroy the box in use.
    timer.start(0);
  }

  // The box's own observer has already taken the button or the close.
  void CModuleMsgBox::DialogImpl::activated(mui::MuElement*) { answer(); }

  void CModuleMsgBox::DialogImpl::closed(mui::MuDialog*) { answer(); }

  bool CModuleMsgBox::DialogImpl::timerExpired(plat::Timer*) {
    // No member is touched after this call, because the callback may delete the dialog.
    callback->msgBoxDone(yes);
    return false;
  }

  MsgBox::Dialog* CModuleMsgBox::show(MsgBox::Callback* callback, const char* text, int flags,
                                      const char* title) {
    if (session->desktop)
      session->desktop->requestExitFullScreen();
    return new DialogImpl(callback, text, flags, title, session->getDialogParent());
  }

}
