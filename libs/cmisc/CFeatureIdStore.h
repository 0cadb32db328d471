#ifndef LIBS_CMISC_CFEATUREIDSTORE_H
#define LIBS_CMISC_CFEATUREIDSTORE_H

#include "libs/vwr/CFeature.h"

namespace qnutil { class IdStore; }

namespace cmisc {

  // The service feature that hands out each session's identity store.
  class CFeatureIdStore : public vwr::CFeature {
  public:
    using vwr::CFeature::CFeature;
    // Null for a session the feature has no module for.
    virtual qnutil::IdStore* getIdStore(vwr::CSession* session) = 0;
  };

}

#endif
