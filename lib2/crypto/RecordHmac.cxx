/*
 * Computes record tags as an HMAC over the 16-byte counter, two length bytes and the payload. Each
 * record takes begin, any number of updates, then finish. The counter is not part of what the HMAC
 * object keeps, so it is saved and restored beside it, and both ends must count the same records.
 */
#include "lib2/crypto/RecordHmac.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/RecordCounter.h"

#include <cstring>

namespace crypto {

  RecordHmac::RecordHmac(int digestBits) : counter(), hmac(digestBits) {}

  RecordHmac::~RecordHmac() {
    plat::wipe(counter, sizeof(counter));
  }

  void RecordHmac::setKey(const plat::MBuf<unsigned char>& key, const uint8_t initialCounter[16]) {
    // One whole block: the peer never hashes the key down first.
    int correctKeyLen = hmac.blockLength();
    PLAT_ASSERT(key.length() == correctKeyLen);
    hmac.setKey(static_cast<size_t>(key.length()), key.data());
    memcpy(counter, initialCounter, sizeof(counter));
  }

  void RecordHmac::begin(const uint8_t* header) {
    hmac.reset();
    // The old counter value is hashed before the advance, so the first record uses the initial
    // counter itself.
    hmac.update(sizeof(counter), counter);
    incrementCounter(counter, sizeof(counter));
    hmac.update(2, header);
  }

  void RecordHmac::finish(uint8_t* tag) {
    // Large enough for SHA-512; with SHA-256 only 32 bytes reach tag.
    uint8_t digest[64];
    hmac.finish(digest, sizeof(digest));
    memcpy(tag, digest, static_cast<size_t>(tagLength()));
    plat::wipe(digest, sizeof(digest));
    hmac.reset();
  }

  void RecordHmac::saveState(rdr::OutStream& os) const {
    os.writeBytes(counter, sizeof(counter));
    hmac.saveState(os);
  }

  void RecordHmac::restoreState(rdr::InStream& is) {
    uint8_t restored[16];
    for (uint8_t& b : restored) b = is.readU8();
    hmac.restoreState(is);
    // Replaced last, so a failed read leaves the counter as it was.
    memcpy(counter, restored, sizeof(counter));
  }

}
