#ifndef LIBS_CMISC_CMODULEBADVERSION_H
#define LIBS_CMISC_CMODULEBADVERSION_H

#include "libs/vwr/CFeature.h"
#include "libs/vwr/CModule.h"

namespace cmisc {

  class CFeatureBadVersion : public vwr::CFeature {
  public:
    explicit CFeatureBadVersion(vwr::CFeatureMgr* manager) : vwr::CFeature("BadVersion", manager) {}
    void createModule(vwr::CSession* session) override;
  };

  // Warns, once per connection and before it goes on, that the server
  // announced a protocol version no standard server uses.
  class CModuleBadVersion : public vwr::CModule {
  public:
    using vwr::CModule::CModule;
    void versionChosen() override;
  };

}

#endif
