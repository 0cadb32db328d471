#ifndef LIB2_CRYPTO_RSAKEY_H
#define LIB2_CRYPTO_RSAKEY_H

#include "lib1/rdr/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rdr { class InStream; class OutStream; }

namespace crypto {

  // One RSA key, public or private, with its wire forms:
  //   public:  bits (u32), N F(n), E F(n) or V(n)
  //   private: the fixed public form, D F(n), P Q DP DQ QP F(h)
  // where F(len) is a big-endian number of exactly len bytes, V(max) a u16
  // length of at most max and that many bytes, n = (bits + 7) / 8 and
  // h = ((bits + 1) / 2 + 7) / 8. Bits FF FF FF FF stands for no key.
  //
  // Reads are restartable: false (or rdr::BlockException inside a fixed
  // field) while input is missing; call again when more has arrived.
  class RsaKey {
  public:
    RsaKey();
    ~RsaKey();
    RsaKey(const RsaKey&) = delete;
    RsaKey& operator=(const RsaKey&) = delete;

    int bits() const;
    void clear();

    void writePublic(rdr::OutStream& os, bool variableE) const;
    bool readPublic(rdr::InStream& is, bool variableE);
    void copyPublicTo(RsaKey& other) const;
    void assign(const RsaKey& other);

    // An RSA block on the wire is a u16 length, which must be the modulus
    // length n, and n bytes. Encryption draws its padding randomness from
    // the process-wide generator.
    void encryptPkcs1(rdr::OutStream& os, size_t length, const uint8_t* data) const;
    void encryptOaep(rdr::OutStream& os, size_t length, const uint8_t* data, int shaLen) const;
    // RSASSA-PSS over SHA-shaLen with a salt of shaLen / 8 bytes; throws
    // when the signature does not verify.
    bool verify(size_t sigLength, const uint8_t* sig, size_t dataLength, const uint8_t* data,
                int shaLen) const;
    bool readAndVerify(rdr::InStream& is, size_t dataLength, const uint8_t* data, int shaLen);
    // The block's bytes once complete, null while incomplete; releaseBlock
    // ends the block.
    const uint8_t* readBlock(rdr::InStream& is);
    void releaseBlock(rdr::InStream& is);

    class RsaKeyImpl;

  protected:
    // The public part, then D, P, Q, DP, DQ and QP when withPrivate is set.
    bool readKey(rdr::InStream& is, bool variableE, bool withPrivate);

    // Ends a complete block however its use ends.
    struct BlockRelease {
      BlockRelease(RsaKey& key, rdr::InStream& is) : key(key), is(is) {}
      ~BlockRelease() { key.releaseBlock(is); }
      RsaKey& key;
      rdr::InStream& is;
    };

    std::unique_ptr<RsaKeyImpl> impl;
    int readBits;
    rdr::ByteReader reader;

  private:
    void encrypt(rdr::OutStream& os, size_t length, const uint8_t* data, int padding,
                 int shaLen) const;
  };

}

#endif
