#ifndef LIBS_CMISC_CFEATUREONEMODULE_H
#define LIBS_CMISC_CFEATUREONEMODULE_H

#include "libs/vwr/CFeature.h"

namespace cmisc {

  // A feature without options that gives every session one Module.
  template <class Module> class CFeatureOneModule : public vwr::CFeature {
  public:
    CFeatureOneModule(const char* name, vwr::CFeatureMgr* manager) : vwr::CFeature(name, manager) {}
    void createModule(vwr::CSession* session) override { addModule(new Module(session), true); }
  };

}

#endif
