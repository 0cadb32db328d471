#ifndef LIB2_CRYPTO_RSAKEYIMPL_H
#define LIB2_CRYPTO_RSAKEYIMPL_H

#include "lib1/plat/Timer.h"
#include "lib2/crypto/RsaKey.h"

#include <mbedtls/rsa.h>

namespace crypto {

  class RsaPrivateKey;

  // The mbedtls context of a key and its sliced generation.
  class RsaKey::RsaKeyImpl : public plat::Timer::Callback {
  public:
    RsaKeyImpl();
    ~RsaKeyImpl() override;
    RsaKeyImpl(const RsaKeyImpl&) = delete;
    RsaKeyImpl& operator=(const RsaKeyImpl&) = delete;

    void clear();
    // Sets the padding for one operation; resetPadding after it.
    void setPadding(int padding, int shaLen);
    void resetPadding();

    void startGeneration(int bits, int exponent, RsaPrivateKey* key, bool async);
    bool generating() const { return key != nullptr; }

    mbedtls_rsa_context ctx;

  private:
    bool timerExpired(plat::Timer* timer) override;
    // One slice of at most about 10 ms; true when the key is complete.
    bool slice();
    bool generatePrime(mbedtls_mpi* x, int bits, int64_t deadline, void* random);
    // Called last: the key may be destroyed by its callback.
    void complete();

    int targetBits;
    int countdown;
    RsaPrivateKey* key;
    plat::Timer timer;
  };

  // The mbedtls message digest of SHA-shaLen, shaLen 256 or 512.
  int rsaHashId(int shaLen);

}

#endif
