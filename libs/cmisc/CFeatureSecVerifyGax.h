#ifndef LIBS_CMISC_CFEATURESECVERIFYGAX_H
#define LIBS_CMISC_CFEATURESECVERIFYGAX_H

#include "libs/cmisc/CFeatureSecVerify.h"

namespace cmisc {

  class CFeatureIdStore;

  // "SecVerifyGax": each session's identity check with its question window,
  // on the session's identity store.
  class CFeatureSecVerifyGax : public CFeatureSecVerify {
  public:
    CFeatureSecVerifyGax(vwr::CFeatureMgr* manager, CFeatureIdStore* idStore);
    void createModule(vwr::CSession* session) override;
    rfb::SecVerifier* getSecVerifier(vwr::CSession* session) override;

  private:
    CFeatureIdStore* idStore;
  };

}

#endif
