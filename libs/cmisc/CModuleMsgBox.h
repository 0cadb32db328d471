/*
 * Offers message boxes to other features through an abstract feature and implements them as
 * non-modal dialogs. A caller asks the feature for the session's MsgBox, calls show with a
 * callback and gets the answer later. Each dialog has its own box, timer and callback, so several
 * can be open at once.
 */
#ifndef LIBS_CMISC_CMODULEMSGBOX_H
#define LIBS_CMISC_CMODULEMSGBOX_H

#include "lib1/plat/Timer.h"
#include "lib2/mui/MuElement.h"
#include "lib2/mui/MuMessageBox.h"
#include "libs/cmisc/MsgBox.h"
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"

#include <memory>

namespace cmisc {

  // The service features that ask for a session's message boxes.
  class CFeatureMsgBox : public vwr::CFeature {
  public:
    using vwr::CFeature::CFeature;
    // Null when the session has no module of this feature.
    virtual MsgBox* getMsgBox(vwr::CSession* session) = 0;
  };

  class CFeatureMsgBoxGax : public CFeatureMsgBox {
  public:
    explicit CFeatureMsgBoxGax(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
    MsgBox* getMsgBox(vwr::CSession* session) override;
  };

  // Non-modal boxes over the session's window; keeps no list of them.
  class CModuleMsgBox : public MsgBox, public vwr::CModule {
  public:
    class DialogImpl : public MsgBox::Dialog, public plat::Timer::Callback,
                       public mui::MuObserver {
    public:
      DialogImpl(MsgBox::Callback* callback, const char* text, int flags, const char* title,
                 void* parentNative);
      ~DialogImpl() override;
      void activated(mui::MuElement* element) override;
      void closed(mui::MuDialog* dialog) override;
      bool timerExpired(plat::Timer* timer) override;

      mui::MuMessageBox box;

    private:
      void answer();
      bool yes = true;
      plat::Timer timer;
      // Not owned: it must stay valid until the answer has been given or the dialog is deleted,
      // which stops the timer.
      MsgBox::Callback* callback;
    };

    explicit CModuleMsgBox(vwr::CSession* session) : vwr::CModule(session) {}
    // The returned dialog is newly allocated and not deleted here, so its lifetime is up to the
    // caller.
    Dialog* show(MsgBox::Callback* callback, const char* text, int flags, const char* title) override;
  };

}

#endif
