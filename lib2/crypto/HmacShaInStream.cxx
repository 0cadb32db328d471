/*
 * Checks the tags of incoming integrity-only records. For one record, startRecord feeds the
 * counter and length bytes to the HMAC, processBody adds the payload without changing it, and
 * verifyTag closes the HMAC and compares; mac expects them in that order.
 */
#include "lib2/crypto/HmacShaInStream.h"

#include "lib1/plat/String.h"

namespace crypto {

  HmacShaInStream::HmacShaInStream(rdr::InStream* underlying, int digestBits, int bufSize)
    : TaggedInStream(underlying, digestBits / 8, true, bufSize), mac(digestBits) {}

  HmacShaInStream::~HmacShaInStream() {}

  void HmacShaInStream::setKey(const plat::MBuf<unsigned char>& key, const uint8_t counter[16]) {
    // Not inside a record: a new key would replace the HMAC state its tag depends on.
    PLAT_ASSERT(!inMsg);
    mac.setKey(key, counter);
  }

  void HmacShaInStream::startRecord(const uint8_t* header, int) {
    mac.begin(header);
  }

  void HmacShaInStream::processBody(uint8_t* data, int length) {
    mac.update(data, length);
  }

  bool HmacShaInStream::verifyTag(const uint8_t* tag) {
    uint8_t expected[64];
    mac.finish(expected);
    // Only the first tagLength() bytes of expected were written by finish.
    bool good = plat::constTimeEqual(expected, tag, static_cast<size_t>(mac.tagLength()));
    if (!good) throw plat::Exception("HMAC authentication failure");
    return true;
  }

  void HmacShaInStream::saveState(rdr::OutStream& os) {
    TaggedInStream::saveState(os);
    mac.saveState(os);
  }

  void HmacShaInStream::restoreState(rdr::InStream& is) {
    TaggedInStream::restoreState(is);
    mac.restoreState(is);
  }

}
