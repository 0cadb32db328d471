#ifndef LIB2_CRYPTO_ECKEY_H
#define LIB2_CRYPTO_ECKEY_H

#include <cstdint>
#include <memory>

namespace plat { template <class T> class MBuf; }
namespace rdr { class InStream; class OutStream; }

namespace crypto {

  // An X25519 key: a private scalar and a public u-coordinate, exchanged as
  // one length byte (32) and the coordinate little-endian.
  class EcKey {
  public:
    enum { curve25519 = 0 };

    // A key of the curve without key material.
    static std::unique_ptr<EcKey> create(int curve);
    ~EcKey();
    EcKey(const EcKey&) = delete;
    EcKey& operator=(const EcKey&) = delete;

    // A fresh key pair.
    void generate();
    // Makes pubKey hold only this key's public part.
    void copyPublicTo(EcKey* pubKey) const;
    void writePublic(rdr::OutStream& os) const;
    // Replaces the key by a received public value; raw, when given, gets
    // the 33 bytes as received.
    bool readPublic(rdr::InStream& is, plat::MBuf<unsigned char>* raw = nullptr);
    // The 32-byte secret (little-endian) of this private scalar and the
    // peer's public value; an all-zero result (a low-order peer point) is
    // refused.
    void sharedSecret(plat::MBuf<unsigned char>& output, const EcKey& peerKey) const;

    // Sets the private scalar from 32 little-endian bytes, clamped as X25519
    // does, and derives the public value: for known-answer tests.
    void setPrivateScalar(const uint8_t* scalar);

  private:
    struct Impl;
    explicit EcKey(int curve);
    std::unique_ptr<Impl> impl;
  };

}

#endif
