#ifndef LIB2_CRYPTO_RECORDHMAC_H
#define LIB2_CRYPTO_RECORDHMAC_H

#include "lib2/crypto/HmacSha.h"

namespace plat { template <class T> class MBuf; }

namespace crypto {

  // The keyed state of one direction of HMAC record protection: the record
  // counter, then the HMAC.
  class RecordHmac {
  public:
    explicit RecordHmac(int digestBits);
    ~RecordHmac();

    int tagLength() const { return hmac.length(); }
    void setKey(const plat::MBuf<unsigned char>& key, const uint8_t initialCounter[16]);
    // Starts a record's tag: the counter (then advanced) and the length bytes.
    void begin(const uint8_t* header);
    void update(const uint8_t* data, int length) { hmac.update(static_cast<size_t>(length), data); }
    // Writes tagLength() bytes and readies the HMAC for the next record.
    void finish(uint8_t* tag);

    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);

  private:
    uint8_t counter[16];
    HmacSha hmac;
  };

}

#endif
