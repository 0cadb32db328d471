/*
 * Tags outgoing integrity-only records. sealRecord runs one whole begin, update, finish cycle over
 * the buffered record, leaving the payload readable.
 */
#include "lib2/crypto/HmacShaOutStream.h"

namespace crypto {

  HmacShaOutStream::HmacShaOutStream(rdr::OutStream* underlying, int digestBits, int maxPayload)
    : TaggedOutStream(underlying, digestBits / 8, maxPayload), mac(digestBits) {}

  HmacShaOutStream::~HmacShaOutStream() {}

  void HmacShaOutStream::setKey(const plat::MBuf<unsigned char>& key, const uint8_t counter[16]) {
    PLAT_ASSERT(!plainLen());
    mac.setKey(key, counter);
  }

  void HmacShaOutStream::sealRecord() {
    mac.begin(record());
    mac.update(payload(), plainLen());
    // The tag goes directly behind the payload, so the buffer needs tagLength() bytes of room
    // there.
    mac.finish(payload() + plainLen());
  }

  void HmacShaOutStream::saveState(rdr::OutStream& os) {
    TaggedOutStream::saveState(os);
    mac.saveState(os);
  }

  void HmacShaOutStream::restoreState(rdr::InStream& is) {
    TaggedOutStream::restoreState(is);
    mac.restoreState(is);
  }

}
