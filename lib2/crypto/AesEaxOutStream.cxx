/*
 * Seals records with AES-EAX: sealRecord() starts a cipher context with the record's header,
 * encrypts the payload where it lies and then takes the tag from the same context.
 */
#include "lib2/crypto/AesEaxOutStream.h"

#include "lib1/plat/MBuf.h"
#include "lib2/crypto/EaxContext.h"

namespace crypto {

  AesEaxOutStream::AesEaxOutStream(rdr::OutStream* underlying,
                                   const plat::MBuf<unsigned char>& key, int maxPayload)
    : TaggedOutStream(underlying, 16, maxPayload) {
    if (!key.empty()) setKey(key);
  }

  AesEaxOutStream::~AesEaxOutStream() {}

  void AesEaxOutStream::setKey(const plat::MBuf<unsigned char>& key) {
    PLAT_ASSERT(!plainLen());
    eax.setKey(key);
  }

  void AesEaxOutStream::sealRecord() {
    eax.begin(record());
    size_t len = static_cast<size_t>(plainLen());
    eax.context().encrypt(payload(), len);
    // The tag follows the cipher text directly: a payload of 100 bytes has it at offsets 100 to
    // 115.
    eax.context().computeTag(payload() + len, 16);
  }

  void AesEaxOutStream::saveState(rdr::OutStream& os) {
    TaggedOutStream::saveState(os);
    eax.saveState(os);
  }

  void AesEaxOutStream::restoreState(rdr::InStream& is) {
    TaggedOutStream::restoreState(is);
    eax.restoreState(is);
  }

}
