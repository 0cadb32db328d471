#ifndef LIB2_CRYPTO_AESGCMINSTREAM_H
#define LIB2_CRYPTO_AESGCMINSTREAM_H

#include "lib2/crypto/RecordGcm.h"
#include "lib2/crypto/TaggedInStream.h"

namespace crypto {

  // Records encrypted with AES-GCM; cipher text is staged and every whole
  // block is decrypted as soon as it has arrived.
  class AesGcmInStream : public TaggedInStream {
  public:
    // bufSize 0 means 16800.
    explicit AesGcmInStream(rdr::InStream* underlying, int bufSize = 0);
    ~AesGcmInStream() override;

    // 16 or 32 bytes and the nonce of the first record.
    void setKey(const plat::MBuf<unsigned char>& key, const uint8_t nonce[12]);

    void saveState(rdr::OutStream& os) override;
    void restoreState(rdr::InStream& is) override;

  protected:
    void startRecord(const uint8_t* header, int headerLength) override;
    void processBody(uint8_t* data, int length) override;
    bool verifyTag(const uint8_t* tag) override;

  private:
    RecordGcm gcm;
  };

}

#endif
