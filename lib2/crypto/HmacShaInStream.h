#ifndef LIB2_CRYPTO_HMACSHAINSTREAM_H
#define LIB2_CRYPTO_HMACSHAINSTREAM_H

#include "lib2/crypto/RecordHmac.h"
#include "lib2/crypto/TaggedInStream.h"

namespace crypto {

  // Integrity-only records: the tag is the HMAC of the record counter, the
  // length bytes and the plain payload.
  class HmacShaInStream : public TaggedInStream {
  public:
    // bufSize 0 means 16800.
    HmacShaInStream(rdr::InStream* underlying, int digestBits, int bufSize = 0);
    ~HmacShaInStream() override;

    // The key is one digest block long (64 bytes up to SHA-256).
    void setKey(const plat::MBuf<unsigned char>& key, const uint8_t counter[16]);

    void saveState(rdr::OutStream& os) override;
    void restoreState(rdr::InStream& is) override;

  protected:
    void startRecord(const uint8_t* header, int headerLength) override;
    void processBody(uint8_t* data, int length) override;
    bool verifyTag(const uint8_t* tag) override;

  private:
    RecordHmac mac;
  };

}

#endif
