#ifndef LIB2_CRYPTO_SHA_H
#define LIB2_CRYPTO_SHA_H

#include <cstddef>
#include <memory>

namespace rdr { class InStream; class OutStream; }

namespace crypto {

  // SHA-1, SHA-224, SHA-256, SHA-384 or SHA-512. The running state can be
  // saved to a stream and restored into an object of the same size.
  class Sha {
  public:
    explicit Sha(int digestBits);
    ~Sha();
    Sha(const Sha&) = delete;
    Sha& operator=(const Sha&) = delete;

    int bits() const { return digestBits; }
    int length() const { return digestBits / 8; }
    // 64 bytes up to 256 bits, 128 above.
    int blockLength() const { return digestBits > 256 ? 128 : 64; }

    void reset();
    void update(size_t length, const void* data);
    // Writes the digest; reset() before absorbing again.
    void finish(void* output, size_t bufSize);

    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);

  private:
    struct Context;
    int digestBits;
    std::unique_ptr<Context> ctx;
  };

}

#endif
