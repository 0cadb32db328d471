/*
 * Declares the module that stands between a closing session and a message box: it is the session's
 * CloseAlert and also the box's callback.
 */
#ifndef LIBS_CMISC_CMODULECLOSEALERT_H
#define LIBS_CMISC_CMODULECLOSEALERT_H

#include "lib1/plat/ConfigParameter.h"
#include "libs/cmisc/MsgBox.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CloseAlert.h"

#include <memory>

namespace cmisc {

  // Tells the user why a connection ended, unless HideCloseAlert is set.
  class CModuleCloseAlert : public vwr::CModule, public vwr::CloseAlert,
                            public MsgBox::Callback {
  public:
    CModuleCloseAlert(vwr::CSession* session, MsgBox* msgBox);
    ~CModuleCloseAlert() override;
    void alert(vwr::CloseAlert::Callback* callback) override;
    void msgBoxDone(bool yes) override;

    // Static, so one setting serves all sessions.
    static plat::BoolParameter hideCloseAlert;

    // Null while no box is up.
    MsgBox::Dialog* shown() const { return box.get(); }

  private:
    // Kept from alert() until msgBoxDone() reports to it.
    vwr::CloseAlert::Callback* callback = nullptr;
    MsgBox* msgBox;  // not owned
    std::unique_ptr<MsgBox::Dialog> box;
  };

}

#endif
