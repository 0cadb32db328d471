#ifndef LIB2_CRYPTO_RSAPRIVATEKEYSTORE_H
#define LIB2_CRYPTO_RSAPRIVATEKEYSTORE_H

#include "lib2/crypto/RsaPrivateKeyGetter.h"

#include <deque>
#include <memory>

namespace crypto {

  // The viewer's own key: loaded from storage, or generated once in the
  // background when there is none, stored, and handed to every request
  // that waited for it.
  class RsaPrivateKeyStore : public RsaPrivateKeyGetter, public RsaKeyRequestCallback {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      // Told true when a generation starts and false when it has ended.
      virtual void generating(bool starting);
    };

    // Reports generation on standard output as one line.
    class CmdLineGenCallback : public Callback {
    public:
      void generating(bool starting) override;
    };

    RsaPrivateKeyStore(Callback* progress, bool autoGenerate, bool hexText);
    ~RsaPrivateKeyStore() override;

    void getKey(RsaKeyRequestCallback* cb, bool async) override;
    void cancel(RsaKeyRequestCallback* cb) override;

    // False when there is no stored key.
    virtual bool loadKey(RsaPrivateKey& key) = 0;
    virtual void storeKey(const RsaPrivateKey& key) = 0;

    void setProgress(Callback* cb) { progress = cb; }

  protected:
    void gotKey(RsaPrivateKey* key) override { keyGenerated(key); }
    virtual void keyGenerated(RsaPrivateKey* key);

    Callback* progress;
    std::deque<RsaKeyRequestCallback*> waiting;
    std::unique_ptr<RsaPrivateKey> generatingKey;
    bool autoGenerate;
    bool hexText;
  };

}

#endif
