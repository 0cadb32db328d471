#ifndef LIBS_CMISC_CMODULEMINIMIZE_H
#define LIBS_CMISC_CMODULEMINIMIZE_H

#include "libs/cmisc/CModuleCommand.h"
#include "libs/vwr/CFeature.h"

namespace cmisc {

  class CFeatureMinimize : public vwr::CFeature {
  public:
    explicit CFeatureMinimize(vwr::CFeatureMgr* manager) : vwr::CFeature("Minimize", manager) {}
    void createModule(vwr::CSession* session) override;
  };

  // Iconifies the session window from the F8 menu.
  class CModuleMinimize : public CModuleCommand {
  public:
    explicit CModuleMinimize(vwr::CSession* session);
    void menuAction(ui::Menu::Item* item) override;
  };

}

#endif
