#ifndef LIBS_CMISC_CMODULECLOSECONN_H
#define LIBS_CMISC_CMODULECLOSECONN_H

#include "libs/cmisc/CModuleCommand.h"
#include "libs/cmisc/MsgBox.h"

#include <memory>

namespace cmisc {

  // Closes the session: from the toolbar after the user confirms, from the
  // F8 menu at once.
  class CModuleCloseConn : public CModuleCommand, public MsgBox::Callback {
  public:
    CModuleCloseConn(vwr::CSession* session, MsgBox* msgBox);
    ~CModuleCloseConn() override;
    void connectionChanged(vwr::CConn* conn, bool created) override;
    bool mayClose() override;
    void menuAction(ui::Menu::Item* item) override;
    void msgBoxDone(bool yes) override;

    MsgBox::Dialog* shown() const { return confirmation.get(); }

  private:
    MsgBox* msgBox;  // not owned
    bool confirm = false;
    std::unique_ptr<MsgBox::Dialog> confirmation;
  };

}

#endif
