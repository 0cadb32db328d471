#ifndef LIB2_CRYPTO_HMACSHAOUTSTREAM_H
#define LIB2_CRYPTO_HMACSHAOUTSTREAM_H

#include "lib2/crypto/RecordHmac.h"
#include "lib2/crypto/TaggedOutStream.h"

namespace crypto {

  // Integrity-only records: the tag is the HMAC of the record counter, the
  // length bytes and the plain payload.
  class HmacShaOutStream : public TaggedOutStream {
  public:
    // maxPayload 0 means 6600.
    HmacShaOutStream(rdr::OutStream* underlying, int digestBits, int maxPayload = 0);
    ~HmacShaOutStream() override;

    // The key is one digest block long (64 bytes up to SHA-256).
    void setKey(const plat::MBuf<unsigned char>& key, const uint8_t counter[16]);

    void saveState(rdr::OutStream& os) override;
    void restoreState(rdr::InStream& is) override;

  protected:
    void sealRecord() override;

  private:
    RecordHmac mac;
  };

}

#endif
