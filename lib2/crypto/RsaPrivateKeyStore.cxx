/*
 * Answers requests for the private key from storage, or generates a key when loadKey() finds none.
 * Callbacks gather in waiting while generatingKey is set, which also keeps a second generation
 * from starting. keyGenerated() then stores the key and serves the callbacks in order of arrival.
 */
#include "lib2/crypto/RsaPrivateKeyStore.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib2/crypto/Messages.h"
#include "lib2/crypto/RsaException.h"
#include "lib2/crypto/RsaPrivateKey.h"

#include <algorithm>
#include <cstdio>

namespace {

  plat::LogWriter vlog("RsaPrivateKeyStore");

}

namespace crypto {

  void RsaPrivateKeyStore::Callback::generating(bool) {}

  void RsaPrivateKeyStore::CmdLineGenCallback::generating(bool starting) {
    registerTranslations();
    if (starting)
      printf("%s ", PLAT_TEXT("crypto_rsastore_generatingkey"));
    else
      printf("%s\n", PLAT_TEXT("crypto_rsastore_generatingkeydone"));
    fflush(stdout);
  }

  RsaPrivateKeyStore::RsaPrivateKeyStore(Callback* progress, bool autoGenerate, bool hexText)
    : progress(progress), autoGenerate(autoGenerate), hexText(hexText) {}

  // Destroying a key being generated stops its generation; the waiting
  // callbacks are never called.
  RsaPrivateKeyStore::~RsaPrivateKeyStore() {}

  void RsaPrivateKeyStore::getKey(RsaKeyRequestCallback* cb, bool async) {
    {
      RsaPrivateKey key;
      if (loadKey(key)) {
        cb->gotKey(&key);
        return;
      }
    }
    if (!autoGenerate && !(generatingKey && async)) throw NoRsaKeyException("No RSA private key");
    // A callback that asks twice is queued, and so called, once.
    if (std::find(waiting.begin(), waiting.end(), cb) == waiting.end()) waiting.push_back(cb);
    if (generatingKey) return;
    generatingKey.reset(new RsaPrivateKey);
    if (progress) progress->generating(true);
    // A synchronous generation runs keyGenerated() inside this call, so cb and generatingKey must
    // be in place already.
    generatingKey->generate(this, async);
  }

  void RsaPrivateKeyStore::cancel(RsaKeyRequestCallback* cb) {
    // Only the callback is dropped; a running generation goes on and its key is still stored.
    waiting.erase(std::remove(waiting.begin(), waiting.end(), cb), waiting.end());
  }

  void RsaPrivateKeyStore::keyGenerated(RsaPrivateKey* key) {
    try {
      storeKey(*key);
    } catch (plat::Exception& e) {
      vlog.error("Error storing private key: %s", e.str());
    }
    // Destroyed on return, after the last waiting callback.
    std::unique_ptr<RsaPrivateKey> done(std::move(generatingKey));
    if (progress) progress->generating(false);
    while (!waiting.empty()) {
      RsaKeyRequestCallback* cb = waiting.front();
      // Removed before the call, because gotKey() may itself change waiting through getKey() or
      // cancel().
      waiting.pop_front();
      cb->gotKey(key);
    }
  }

}
