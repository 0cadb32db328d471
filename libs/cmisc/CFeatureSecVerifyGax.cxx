#include "libs/cmisc/CFeatureSecVerifyGax.h"

#include "libs/cmisc/CFeatureIdStore.h"
#include "libs/cmisc/CModuleSecVerify.h"
#include "libs/cmisc/CModuleSecurityDlg.h"

namespace cmisc {

  CFeatureSecVerifyGax::CFeatureSecVerifyGax(vwr::CFeatureMgr* manager, CFeatureIdStore* idStore)
    : CFeatureSecVerify("SecVerifyGax", manager), idStore(idStore) {}

  void CFeatureSecVerifyGax::createModule(vwr::CSession* session) {
    // A disabled store feature leaves the check with an empty store.
    qnutil::IdStore* store = idStore ? idStore->getIdStore(session) : nullptr;
    CModuleSecVerify* verifier = new CModuleSecVerify(session, store);
    CModuleSecurityDlg* window = new CModuleSecurityDlg(session, verifier);
    verifier->dlg = window;
    // The newest module comes first in the feature's list, so the lookup
    // of getSecVerifier finds the verifier.
    addModule(window, true);
    addModule(verifier, true);
  }

  rfb::SecVerifier* CFeatureSecVerifyGax::getSecVerifier(vwr::CSession* session) {
    return dynamic_cast<CModuleSecVerify*>(findModule(session));
  }

}
