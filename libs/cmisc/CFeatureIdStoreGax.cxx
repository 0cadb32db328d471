/*
 * Gives a session its CModuleIdStore and hands out the store which that module holds.
 */
#include "libs/cmisc/CFeatureIdStoreGax.h"

#include "libs/cmisc/CModuleIdStore.h"

namespace cmisc {

  CFeatureIdStoreGax::CFeatureIdStoreGax(vwr::CFeatureMgr* manager)
    : CFeatureIdStore("IdStore", manager) {}

  void CFeatureIdStoreGax::createModule(vwr::CSession* session) {
    addModule(new CModuleIdStore(session), true);
  }

  qnutil::IdStore* CFeatureIdStoreGax::getIdStore(vwr::CSession* session) {
    // The cast relies on createModule adding no other type of module.
    CModuleIdStore* m = static_cast<CModuleIdStore*>(findModule(session));
    return m ? m->store.get() : nullptr;
  }

}
