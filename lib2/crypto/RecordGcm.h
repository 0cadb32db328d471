#ifndef LIB2_CRYPTO_RECORDGCM_H
#define LIB2_CRYPTO_RECORDGCM_H

#include <mbedtls/gcm.h>

#include <cstdint>

namespace plat { template <class T> class MBuf; }
namespace rdr { class InStream; class OutStream; }

namespace crypto {

  // The keyed state of one direction of AES-GCM record protection: the
  // nonce of the next record (a 96-bit little-endian counter used as the IV
  // as stored) and the GCM context.
  class RecordGcm {
  public:
    RecordGcm();
    ~RecordGcm();
    RecordGcm(const RecordGcm&) = delete;
    RecordGcm& operator=(const RecordGcm&) = delete;

    void setKey(const plat::MBuf<unsigned char>& key, const uint8_t nonce[12]);
    // Starts a record under the next nonce with its length bytes as
    // additional data.
    void begin(int mode, const uint8_t* header);
    void update(const uint8_t* input, size_t length, uint8_t* output);
    void finish(uint8_t tag[16]);
    // Seals a whole record in place under the next nonce.
    void seal(const uint8_t* header, uint8_t* payload, size_t length, uint8_t tag[16]);

    void saveState(rdr::OutStream& os) const;
    void restoreState(rdr::InStream& is);

  private:
    void useNonce();

    uint8_t nonce[12];
    mbedtls_gcm_context gcm;
  };

}

#endif
