/*
 * Offers RFB cipher suites to a session by adding one module per suite group, provided the
 * services those suites depend on are present. Each createModule() first calls the shared
 * services(), which asks the two helper features for this session's verifier and key getter. It
 * then hands the pointers to the modules it adds. The helper features are held as plain pointers,
 * and either may be null.
 */
#include "libs/cmisc/CFeatureSecurityCiphers.h"

#include "lib1/plat/LogWriter.h"
#include "libs/cmisc/CFeatureRsaKey.h"
#include "libs/cmisc/CFeatureSecVerify.h"
#include "libs/cmisc/CModuleSecurityCipher.h"

namespace cmisc {

  namespace {
    plat::LogWriter vlog("CFeatureSecurityCiphers");
  }

  CFeatureSecurityCiphers::CFeatureSecurityCiphers(const char* name, vwr::CFeatureMgr* manager,
                                                   CFeatureSecVerify* secVerify,
                                                   CFeatureRsaKey* rsaKey)
    : vwr::CFeature(name, manager), secVerify(secVerify), rsaKey(rsaKey) {}

  bool CFeatureSecurityCiphers::services(vwr::CSession* session, rfb::SecVerifier*& verifier,
                                         crypto::RsaPrivateKeyGetter*& keys) {
    // Both out parameters are written on every path, null when the helper feature is absent, so
    // callers may pass uninitialised pointers and still read them after a false return.
    verifier = secVerify ? secVerify->getSecVerifier(session) : nullptr;
    keys = rsaKey ? rsaKey->getKeyGetter(session) : nullptr;
    if (verifier && keys) return true;
    // Only one lack is named: with both missing, the log says "identity check".
    vlog.info("%s: no %s for this session, its cipher suites are not offered", getName(),
              verifier ? "client key" : "identity check");
    return false;
  }

  CFeatureSecurityNoneCiphers::CFeatureSecurityNoneCiphers(vwr::CFeatureMgr* manager,
                                                           CFeatureSecVerify* secVerify,
                                                           CFeatureRsaKey* rsaKey)
    : CFeatureSecurityCiphers("SecurityNoneCiphers", manager, secVerify, rsaKey) {}

  void CFeatureSecurityNoneCiphers::createModule(vwr::CSession* session) {
    rfb::SecVerifier* verifier;
    crypto::RsaPrivateKeyGetter* keys;
    // The result covers both services, but verifier is usable on its own: with a verifier and no
    // key getter, SignOnly is added and RA4ne is not.
    bool both = services(session, verifier, keys);
    // SignOnly has no key of the client's.
    if (verifier) addModule(new CModuleSecuritySignOnly(session, verifier), true);
    if (both) addModule(new CModuleSecurityRA4ne(session, verifier, keys), true);
  }

  CFeatureSecurityRA4::CFeatureSecurityRA4(vwr::CFeatureMgr* manager, CFeatureSecVerify* secVerify,
                                           CFeatureRsaKey* rsaKey)
    : CFeatureSecurityCiphers("SecurityRA4", manager, secVerify, rsaKey) {}

  void CFeatureSecurityRA4::createModule(vwr::CSession* session) {
    rfb::SecVerifier* verifier;
    crypto::RsaPrivateKeyGetter* keys;
    if (!services(session, verifier, keys)) return;
    addModule(new CModuleSecurityRA4(session, verifier, keys), true);
  }

}
