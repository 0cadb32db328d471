#ifndef LIB2_CRYPTO_AESGCMOUTSTREAM_H
#define LIB2_CRYPTO_AESGCMOUTSTREAM_H

#include "lib2/crypto/RecordGcm.h"
#include "lib2/crypto/TaggedOutStream.h"

namespace crypto {

  // Records encrypted with AES-GCM, sealed in place.
  class AesGcmOutStream : public TaggedOutStream {
  public:
    // maxPayload 0 means 6600.
    explicit AesGcmOutStream(rdr::OutStream* underlying, int maxPayload = 0);
    ~AesGcmOutStream() override;

    // 16 or 32 bytes and the nonce of the first record.
    void setKey(const plat::MBuf<unsigned char>& key, const uint8_t nonce[12]);

    void saveState(rdr::OutStream& os) override;
    void restoreState(rdr::InStream& is) override;

  protected:
    void sealRecord() override;

  private:
    RecordGcm gcm;
  };

}

#endif
