#ifndef LIBS_CMISC_CFEATURERSAKEY_H
#define LIBS_CMISC_CFEATURERSAKEY_H

#include "libs/vwr/CFeature.h"

namespace crypto { class RsaPrivateKeyGetter; }

namespace cmisc {

  // The service feature that hands out the viewer's own private key.
  class CFeatureRsaKey : public vwr::CFeature {
  public:
    using vwr::CFeature::CFeature;
    // Null for a session the feature has no module for.
    virtual crypto::RsaPrivateKeyGetter* getKeyGetter(vwr::CSession* session) = 0;
  };

}

#endif
