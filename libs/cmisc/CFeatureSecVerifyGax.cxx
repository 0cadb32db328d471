#include "libs/cmisc/CFeatureSecVerifyGax.h"

#include "libs/cmisc/CFeatureIdStore.h"
#include "libs/cmisc/CModuleSecVerify.h"

namespace cmisc {

  CFeatureSecVerifyGax::CFeatureSecVerifyGax(vwr::CFeatureMgr* manager, CFeatureIdStore* idStore)
    : CFeatureSecVerify("SecVerifyGax", manager), idStore(idStore) {}

  void CFeatureSecVerifyGax::createModule(vwr::CSession* session) {
    // A disabled store feature leaves the check with an empty store.
    qnutil::IdStore* store = idStore ? idStore->getIdStore(session) : nullptr;
    addModule(new CModuleSecVerify(session, store), true);
  }

  rfb::SecVerifier* CFeatureSecVerifyGax::getSecVerifier(vwr::CSession* session) {
    return static_cast<CModuleSecVerify*>(findModule(session));
  }

}
