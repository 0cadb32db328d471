/*
 * Seals AES-GCM records: sealRecord() hands header, payload and tag position to one call that
 * works on the record's own buffer.
 */
#include "lib2/crypto/AesGcmOutStream.h"

#include "lib1/plat/Exception.h"

namespace crypto {

  AesGcmOutStream::AesGcmOutStream(rdr::OutStream* underlying, int maxPayload)
    : TaggedOutStream(underlying, 16, maxPayload) {}

  AesGcmOutStream::~AesGcmOutStream() {}

  void AesGcmOutStream::setKey(const plat::MBuf<unsigned char>& key, const uint8_t nonce[12]) {
    // Bytes already gathered would be sealed under the new key and nonce, so the record must be
    // empty.
    PLAT_ASSERT(!plainLen());
    gcm.setKey(key, nonce);
  }

  void AesGcmOutStream::sealRecord() {
    size_t len = static_cast<size_t>(plainLen());
    gcm.seal(record(), payload(), len, payload() + len);
  }

  void AesGcmOutStream::saveState(rdr::OutStream& os) {
    TaggedOutStream::saveState(os);
    gcm.saveState(os);
  }

  void AesGcmOutStream::restoreState(rdr::InStream& is) {
    TaggedOutStream::restoreState(is);
    gcm.restoreState(is);
  }

}
