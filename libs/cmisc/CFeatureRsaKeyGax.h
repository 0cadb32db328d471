#ifndef LIBS_CMISC_CFEATURERSAKEYGAX_H
#define LIBS_CMISC_CFEATURERSAKEYGAX_H

#include "lib2/crypto/RsaPrivateKeyStoreFile.h"
#include "libs/cmisc/CFeatureRsaKey.h"

namespace cmisc {

  // "RsaKeyGax": one key for the whole process in the file RsaPrivateKeyFile,
  // generated on first use when there is none. While it is generated, the
  // new-connection window of each session waiting for it says so.
  class CFeatureRsaKeyGax : public CFeatureRsaKey, public crypto::RsaPrivateKeyStore::Callback {
  public:
    explicit CFeatureRsaKeyGax(vwr::CFeatureMgr* manager);
    void createModule(vwr::CSession* session) override;
    // Takes up a changed RsaPrivateKeyFile first.
    crypto::RsaPrivateKeyGetter* getKeyGetter(vwr::CSession* session) override;
    virtual void generatingChanged(bool generating);
    void generating(bool starting) override { generatingChanged(starting); }

    bool generatingNow;
    crypto::RsaPrivateKeyStoreFile store;
  };

}

#endif
