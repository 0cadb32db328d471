/*
 * Answers the getIdStore lookup of CFeatureIdStore from the session's own module.
 */
#ifndef LIBS_CMISC_CFEATUREIDSTOREGAX_H
#define LIBS_CMISC_CFEATUREIDSTOREGAX_H

#include "libs/cmisc/CFeatureIdStore.h"

namespace cmisc {

  // "IdStore": one identity store per session.
  class CFeatureIdStoreGax : public CFeatureIdStore {
  public:
    explicit CFeatureIdStoreGax(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
    // The module keeps the store, so callers must not delete it.
    qnutil::IdStore* getIdStore(vwr::CSession* session) override;
  };

}

#endif
