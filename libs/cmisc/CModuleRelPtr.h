/*
 * Declares the feature that gives a session its relative pointer module, and the module itself,
 * which ties a menu entry and a protocol extension to one option.
 */
#ifndef LIBS_CMISC_CMODULERELPTR_H
#define LIBS_CMISC_CMODULERELPTR_H

#include "libs/cmisc/CModuleCommand.h"
#include "libs/rfb/CRelPtrCtrlExt.h"
#include "libs/vwr/CFeature.h"

namespace cmisc {

  class CFeatureRelPtr : public vwr::CFeature {
  public:
    explicit CFeatureRelPtr(vwr::CFeatureMgr* manager) : vwr::CFeature("RelPtr", manager) {}
    void createModule(vwr::CSession* session) override;
  };

  // Relative pointer mode, switched by the user from the F8 menu or by the
  // server through its control extension.
  class CModuleRelPtr : public CModuleCommand, public rfbext::CRelPtrCtrlExt::Callback {
  public:
    explicit CModuleRelPtr(vwr::CSession* session);
    ~CModuleRelPtr() override;
    void connectionChanged(vwr::CConn* conn, bool created) override;
    void optionsChanged(vwr::CConnOptions* options) override;
    void initDone() override;
    void menuAction(ui::Menu::Item* item) override;
    void relativePointerMode(rfb::Connection* conn, bool on) override;
    // Shared by the menu and the server's requests; turning the mode off also releases the pointer
    // grab.
    void setRelative(bool on);

  private:
    // Connections are given its address, so the module's destructor must withdraw it.
    rfbext::CRelPtrCtrlExt extension;
  };

}

#endif
