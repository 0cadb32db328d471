#ifndef LIB2_CRYPTO_RSAPRIVATEKEYSTOREFILE_H
#define LIB2_CRYPTO_RSAPRIVATEKEYSTOREFILE_H

#include "lib1/plat/String.h"
#include "lib2/crypto/RsaPrivateKeyStore.h"

namespace crypto {

  // The key in one file: the private wire form, raw or as lower-case hex
  // text, readable by its owner only. The file is replaced whole, never
  // left half-written, and only inside a directory no one else can change.
  // Loading makes a file others can read private and refuses another
  // user's; the key passes only through buffers that are wiped.
  class RsaPrivateKeyStoreFile : public RsaPrivateKeyStore {
  public:
    RsaPrivateKeyStoreFile(const char* path, Callback* progress, bool autoGenerate, bool hexText);

    void setPath(const char* p) { path = plat::String(p); }
    const char* getPath() const { return path.get(); }

    bool loadKey(RsaPrivateKey& key) override;
    void storeKey(const RsaPrivateKey& key) override;

  private:
    void checkPath() const;

    plat::String path;
  };

}

#endif
