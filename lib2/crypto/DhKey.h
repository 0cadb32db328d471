#ifndef LIB2_CRYPTO_DHKEY_H
#define LIB2_CRYPTO_DHKEY_H

#include "lib1/plat/MBuf.h"

#include <memory>

namespace crypto {

  // Finite-field Diffie-Hellman in a group the peer sends: only generator 2
  // with a safe prime of 768 to 4096 bits is accepted.
  class DhKey {
  public:
    DhKey();
    ~DhKey();
    DhKey(const DhKey&) = delete;
    DhKey& operator=(const DhKey&) = delete;

    void reset();
    // Checks the group and makes this side's key pair; the public value is
    // then exactly as long as the prime.
    void generate(int generator, const plat::MBuf<unsigned char>& prime);
    // The secret without leading zero bytes, so possibly shorter than the
    // prime.
    void sharedSecret(const plat::MBuf<unsigned char>& peerValue,
                      plat::MBuf<unsigned char>& output);
    const plat::MBuf<unsigned char>& publicValue() const { return publicValue_; }

  private:
    struct Context;
    plat::MBuf<unsigned char> publicValue_;
    std::unique_ptr<Context> ctx;
  };

}

#endif
