#ifndef LIB2_CRYPTO_AESEAXINSTREAM_H
#define LIB2_CRYPTO_AESEAXINSTREAM_H

#include "lib2/crypto/RecordEax.h"
#include "lib2/crypto/TaggedInStream.h"

namespace crypto {

  // Records encrypted with AES in EAX mode, decrypted in place as they
  // arrive; record k after a key setting has the nonce k.
  class AesEaxInStream : public TaggedInStream {
  public:
    // An empty key leaves the stream to setKey() or restoreState(); bufSize
    // 0 means 16800.
    AesEaxInStream(rdr::InStream* underlying, const plat::MBuf<unsigned char>& key,
                   int bufSize = 0);
    ~AesEaxInStream() override;

    // 16 or 32 bytes; restarts the nonce at zero.
    void setKey(const plat::MBuf<unsigned char>& key);

    void saveState(rdr::OutStream& os) override;
    void restoreState(rdr::InStream& is) override;

  protected:
    void startRecord(const uint8_t* header, int headerLength) override;
    void processBody(uint8_t* data, int length) override;
    bool verifyTag(const uint8_t* tag) override;

  private:
    RecordEax eax;
  };

}

#endif
