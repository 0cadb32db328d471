/*
 * Hands sessions a getter for one key store shared by the whole process. getKeyGetter brings the
 * store's path up to date, the session's module passes getKey on to the store, and the store
 * reports the start and end of generation, which reaches generatingChanged. That walks the modules
 * and uses their flags requesting and shownGenerating to choose the windows whose status text
 * changes.
 */
#include "libs/cmisc/CFeatureRsaKeyGax.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/ExpandedValue.h"
#include "libs/cmisc/Messages.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"

#include <cstring>

namespace cmisc {

  namespace {
    MessageCatalogue messages;
    plat::StringParameter keyFile("RsaPrivateKeyFile", plat::TextKey("cmisc_param_rsaprivatekeyfile"),
                                  "$HOME/.zor/rsaKeys/zorviewer.privatekey");

    void showGenerating(vwr::CSession* session, bool on) {
      session->newConnDlg->setStatusText(on ? LOC_TRANSLATE("cmisc_rsakey_generating") : nullptr);
    }

    class CModuleRsaKeyGax : public vwr::CModule, public crypto::RsaPrivateKeyGetter {
    public:
      CModuleRsaKeyGax(vwr::CSession* session, crypto::RsaPrivateKeyStore* store, bool* generating)
        : vwr::CModule(session), store(store), generating(generating), requesting(false),
          shownGenerating(false) {}

      void getKey(crypto::RsaKeyRequestCallback* cb, bool async) override {
        // Puts the flag back on every way out, an exception included. The old value is saved so
        // that a nested getKey leaves it true for the outer one.
        struct Restore {
          bool& flag;
          bool saved;
          ~Restore() { flag = saved; }
        } restore{requesting, requesting};
        // Must be set before the store is called: generatingChanged shows the text just for
        // modules that are requesting at that moment.
        requesting = true;
        // Generation began before this request, when the module may not have been requesting, so
        // the text is shown here.
        if (*generating) {
          shownGenerating = true;
          showGenerating(session, true);
        }
        store->getKey(cb, async);
      }
      void cancel(crypto::RsaKeyRequestCallback* cb) override { store->cancel(cb); }

      crypto::RsaPrivateKeyStore* store;
      bool* generating;
      bool requesting;
      bool shownGenerating;
    };
  }

  CFeatureRsaKeyGax::CFeatureRsaKeyGax(vwr::CFeatureMgr* manager)
    : CFeatureRsaKey("RsaKeyGax", manager), generatingNow(false),
      store(nullptr, nullptr, true, true) {
    store.setProgress(this);
  }

  void CFeatureRsaKeyGax::createModule(vwr::CSession* session) {
    addModule(new CModuleRsaKeyGax(session, &store, &generatingNow), true);
  }

  crypto::RsaPrivateKeyGetter* CFeatureRsaKeyGax::getKeyGetter(vwr::CSession* session) {
    plat::DString path = plat::expandedValue(keyFile);
    // getPath can be null, which strcmp must not get. An unchanged path is not set again.
    if (!store.getPath() || strcmp(store.getPath(), path.str()) != 0) store.setPath(path.str());
    // A null from findModule stays null through the cast.
    return static_cast<CModuleRsaKeyGax*>(findModule(session));
  }

  void CFeatureRsaKeyGax::generatingChanged(bool on) {
    generatingNow = on;
    for (vwr::CModule* m : modules) {
      CModuleRsaKeyGax* module = static_cast<CModuleRsaKeyGax*>(m);
      if (on && module->requesting) {
        module->shownGenerating = true;
        showGenerating(module->session, true);
      } else if (!on && module->shownGenerating) {
        showGenerating(module->session, false);
      }
    }
  }

}
