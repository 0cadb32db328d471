/*
 * Reads AES-GCM records: startRecord() begins the cipher with the header, processBody() decrypts
 * staged bytes and adds the plain text to the pending bytes, and verifyTag() finishes the record
 * and compares tags.
 */
#include "lib2/crypto/AesGcmInStream.h"

#include "lib1/plat/String.h"

namespace crypto {

  AesGcmInStream::AesGcmInStream(rdr::InStream* underlying, int bufSize)
    : TaggedInStream(underlying, 16, false, bufSize) {}

  AesGcmInStream::~AesGcmInStream() {}

  void AesGcmInStream::setKey(const plat::MBuf<unsigned char>& key, const uint8_t nonce[12]) {
    PLAT_ASSERT(!inMsg);
    gcm.setKey(key, nonce);
  }

  void AesGcmInStream::startRecord(const uint8_t* header, int) {
    gcm.begin(MBEDTLS_GCM_DECRYPT, header);
  }

  void AesGcmInStream::processBody(uint8_t*, int) {
    // The library takes whole blocks until the last call of a record.
    int end = payloadLeft() > 0 ? stagedLength() & ~15 : stagedLength();
    // The pending count also marks how far decryption got. With 40 staged, 16 pending and more
    // payload to come, end is 32: bytes 16 to 31 are decrypted and 8 wait.
    int from = pendingBytes();
    if (end <= from) return;
    gcm.update(stagedBytes() + from, static_cast<size_t>(end - from), pendingEnd());
    addPending(end - from);
  }

  bool AesGcmInStream::verifyTag(const uint8_t* tag) {
    uint8_t expected[16];
    gcm.finish(expected);
    // A mismatch throws; false is never returned.
    if (!plat::constTimeEqual(expected, tag, sizeof(expected)))
      throw plat::Exception("AES authentication failure");
    return true;
  }

  void AesGcmInStream::saveState(rdr::OutStream& os) {
    TaggedInStream::saveState(os);
    gcm.saveState(os);
  }

  void AesGcmInStream::restoreState(rdr::InStream& is) {
    TaggedInStream::restoreState(is);
    gcm.restoreState(is);
  }

}
