#ifndef LIB2_CRYPTO_RSAPRIVATEKEY_H
#define LIB2_CRYPTO_RSAPRIVATEKEY_H

#include "lib1/plat/MBuf.h"
#include "lib2/crypto/RsaKey.h"

namespace crypto {

  class RsaKeyRequestCallback;

  // An RSA key with its private part: the private wire form, the key
  // check, decryption and generation.
  class RsaPrivateKey : public RsaKey {
  public:
    RsaPrivateKey() : generateCb(nullptr) {}

    bool read(rdr::InStream& is);
    void write(rdr::OutStream& os) const;
    // Throws "RSA key invalid: %s" for an inconsistent key.
    void check() const;

    // Makes a key of RsaModulusBits bits with exponent 65537 and hands it
    // to cb->gotKey. Synchronous generation finishes inside this call;
    // asynchronous generation runs in 10 ms slices from a timer of the
    // calling thread. Destroying the key stops a pending generation, and
    // cb is then never called.
    void generate(RsaKeyRequestCallback* cb, bool async);

    // Restartable reads of one RSA block, decrypted with blinding. With
    // expectedLength L of 0 or more, decryptPkcs1 answers L bytes whatever
    // the block held: the plain text when its padding is valid and it is
    // L bytes long, otherwise L random bytes, chosen without a branch on
    // which; L below 0 throws for a bad block.
    bool decryptOaep(rdr::InStream& is, plat::MBuf<unsigned char>& out, int shaLen);
    bool decryptPkcs1(rdr::InStream& is, plat::MBuf<unsigned char>& out, int expectedLength);

  private:
    friend class RsaKey::RsaKeyImpl;
    void generated();
    // The mbedtls result of decrypting the block into out (outMax bytes).
    int decryptBlock(const uint8_t* block, uint8_t* out, size_t outMax, size_t* outLength,
                     int padding, int shaLen);

    RsaKeyRequestCallback* generateCb;
  };

}

#endif
