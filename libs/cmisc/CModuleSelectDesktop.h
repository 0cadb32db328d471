/*
 * Declares a feature that registers the SelectDesktop option, and the session module that acts on
 * it when authentication succeeds.
 */
#ifndef LIBS_CMISC_CMODULESELECTDESKTOP_H
#define LIBS_CMISC_CMODULESELECTDESKTOP_H

#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"

namespace cmisc {

  class CFeatureSelectDesktop : public vwr::CFeature {
  public:
    explicit CFeatureSelectDesktop(vwr::CFeatureMgr* manager)
      : vwr::CFeature("SelectDesktop", manager) {}
    void registerParameters(vwr::CConnOptions& options) override;
    void createModule(vwr::CSession* session) override;
  };

  // Names the desktop to a KVM switch between authentication and
  // ClientInit.
  class CModuleSelectDesktop : public vwr::CModule {
  public:
    using vwr::CModule::CModule;
    // Sends nothing when the option is empty or the connection has no protocol writer.
    void authSuccess() override;
  };

}

#endif
