#ifndef LIB2_CRYPTO_RSAPRIVATEKEYGETTER_H
#define LIB2_CRYPTO_RSAPRIVATEKEYGETTER_H

namespace crypto {

  class RsaPrivateKey;

  class RsaKeyRequestCallback {
  public:
    // The key lives only during the call: copy what is kept.
    virtual void gotKey(RsaPrivateKey* key) = 0;
    virtual ~RsaKeyRequestCallback() {}
  };

  // Where the security code asks for the viewer's own private key.
  class RsaPrivateKeyGetter {
  public:
    // Calls cb->gotKey, inside this call or later from the event loop
    // when async is set; throws when there is no key to be had.
    virtual void getKey(RsaKeyRequestCallback* cb, bool async) = 0;
    virtual void cancel(RsaKeyRequestCallback* cb) = 0;
    virtual ~RsaPrivateKeyGetter() {}
  };

}

#endif
