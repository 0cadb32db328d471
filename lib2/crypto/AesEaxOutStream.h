#ifndef LIB2_CRYPTO_AESEAXOUTSTREAM_H
#define LIB2_CRYPTO_AESEAXOUTSTREAM_H

#include "lib2/crypto/RecordEax.h"
#include "lib2/crypto/TaggedOutStream.h"

namespace crypto {

  // Records encrypted with AES in EAX mode; record k after a key setting
  // has the nonce k.
  class AesEaxOutStream : public TaggedOutStream {
  public:
    // An empty key leaves the stream to setKey() or restoreState();
    // maxPayload 0 means 6600.
    AesEaxOutStream(rdr::OutStream* underlying, const plat::MBuf<unsigned char>& key,
                    int maxPayload = 0);
    ~AesEaxOutStream() override;

    // 16 or 32 bytes; restarts the nonce at zero.
    void setKey(const plat::MBuf<unsigned char>& key);

    void saveState(rdr::OutStream& os) override;
    void restoreState(rdr::InStream& is) override;

  protected:
    void sealRecord() override;

  private:
    RecordEax eax;
  };

}

#endif
