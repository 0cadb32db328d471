/*
 * Turns a tagged record stream into an AES-EAX reader. startRecord() opens one cipher context with
 * the header, processBody() decrypts through it, and verifyTag() takes the tag from it, so the
 * three must run in that order for each record.
 */
#include "lib2/crypto/AesEaxInStream.h"

#include "lib1/plat/MBuf.h"
#include "lib1/plat/String.h"
#include "lib2/crypto/EaxContext.h"

namespace crypto {

  AesEaxInStream::AesEaxInStream(rdr::InStream* underlying, const plat::MBuf<unsigned char>& key,
                                 int bufSize)
    : TaggedInStream(underlying, 16, true, bufSize) {
    if (!key.empty()) setKey(key);
  }

  AesEaxInStream::~AesEaxInStream() {}

  void AesEaxInStream::setKey(const plat::MBuf<unsigned char>& key) {
    // Keys change only between records, as a record's tag covers its whole body under one key.
    PLAT_ASSERT(!inMsg);
    eax.setKey(key);
  }

  void AesEaxInStream::startRecord(const uint8_t* header, int) {
    eax.begin(header);
  }

  void AesEaxInStream::processBody(uint8_t* data, int length) {
    eax.context().decrypt(data, static_cast<size_t>(length));
  }

  bool AesEaxInStream::verifyTag(const uint8_t* tag) {
    uint8_t expected[16];
    eax.context().computeTag(expected, sizeof(expected));
    if (!plat::constTimeEqual(expected, tag, sizeof(expected)))
      throw plat::Exception("AES authentication failure");
    return true;
  }

  void AesEaxInStream::saveState(rdr::OutStream& os) {
    TaggedInStream::saveState(os);
    eax.saveState(os);
  }

  void AesEaxInStream::restoreState(rdr::InStream& is) {
    // Same order as in saveState(), or the fields would be misread.
    TaggedInStream::restoreState(is);
    eax.restoreState(is);
  }

}
