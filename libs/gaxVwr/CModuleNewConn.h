#ifndef LIBS_GAXVWR_CMODULENEWCONN_H
#define LIBS_GAXVWR_CMODULENEWCONN_H

#include "libs/cmisc/CModuleCommand.h"
#include "libs/vwr/CFeature.h"

namespace gaxVwr {

  class CFeatureNewConn : public vwr::CFeature {
  public:
    explicit CFeatureNewConn(vwr::CFeatureMgr* manager) : vwr::CFeature("NewConn", manager) {}
    void createModule(vwr::CSession* session) override;
  };

  // Starts another viewer, detached and without arguments, so that it
  // opens its own new-connection window.
  class CModuleNewConn : public cmisc::CModuleCommand {
  public:
    explicit CModuleNewConn(vwr::CSession* session);
    void menuAction(ui::Menu::Item* item) override;
  };

}

#endif
