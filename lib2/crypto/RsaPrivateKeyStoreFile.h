#ifndef LIB2_CRYPTO_RSAPRIVATEKEYSTOREFILE_H
#define LIB2_CRYPTO_RSAPRIVATEKEYSTOREFILE_H

#include "lib1/plat/String.h"
#include "lib2/crypto/RsaPrivateKeyStore.h"

namespace crypto {

  // The key in one file: the private wire form, raw or as lower-case hex
  // text, readable by its owner only. The file is replaced whole, never
  // left half-written, and only inside a directory no one else can change.
  // Loading reads only a plain file of this user, never waits on the path,
  // and makes a key others can read private once it has been read as one;
  // the key passes only through buffers that are wiped.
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
