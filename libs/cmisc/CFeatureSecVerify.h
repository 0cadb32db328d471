#ifndef LIBS_CMISC_CFEATURESECVERIFY_H
#define LIBS_CMISC_CFEATURESECVERIFY_H

#include "libs/vwr/CFeature.h"

namespace rfb { class SecVerifier; }

namespace cmisc {

  // The service feature that hands out each session's identity check.
  class CFeatureSecVerify : public vwr::CFeature {
  public:
    using vwr::CFeature::CFeature;
    // Null for a session the feature has no module for.
    virtual rfb::SecVerifier* getSecVerifier(vwr::CSession* session) = 0;
  };

}

#endif
