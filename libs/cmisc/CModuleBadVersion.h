#ifndef LIBS_CMISC_CMODULEBADVERSION_H
#define LIBS_CMISC_CMODULEBADVERSION_H

#include "libs/cmisc/CFeatureOneModule.h"
#include "libs/vwr/CModule.h"

namespace cmisc {

  // Warns, once per connection and before it goes on, that the server
  // announced a protocol version no standard server uses.
  class CModuleBadVersion : public vwr::CModule {
  public:
    using vwr::CModule::CModule;
    void versionChosen() override;
  };

  class CFeatureBadVersion : public CFeatureOneModule<CModuleBadVersion> {
  public:
    explicit CFeatureBadVersion(vwr::CFeatureMgr* manager) : CFeatureOneModule("BadVersion", manager) {}
  };

}

#endif
