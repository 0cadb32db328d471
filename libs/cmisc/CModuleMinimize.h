/*
 * Pairs the minimize command with its feature, which comes from the one-module template and so
 * adds only the name "Minimize" and the module type to use.
 */
#ifndef LIBS_CMISC_CMODULEMINIMIZE_H
#define LIBS_CMISC_CMODULEMINIMIZE_H

#include "libs/cmisc/CModuleCommand.h"
#include "libs/cmisc/CFeatureOneModule.h"

namespace cmisc {

  // Iconifies the session window from the F8 menu.
  class CModuleMinimize : public CModuleCommand {
  public:
    explicit CModuleMinimize(vwr::CSession* session);
    void menuAction(ui::Menu::Item* item) override;
  };

  class CFeatureMinimize : public CFeatureOneModule<CModuleMinimize> {
  public:
    explicit CFeatureMinimize(vwr::CFeatureMgr* manager) : CFeatureOneModule("Minimize", manager) {}
  };

}

#endif
