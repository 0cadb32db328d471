/*
 * Keeps the nonce and the EAX context of one direction in step. After setKey, each begin uses up
 * one nonce, and the caller continues the record through context().
 */
#include "lib2/crypto/RecordEax.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/EaxContext.h"
#include "lib2/crypto/RecordCounter.h"

#include <cstring>

namespace crypto {

  RecordEax::RecordEax() : counter_(), ctx(new EaxContext()) {}

  RecordEax::~RecordEax() {
    ctx->end();
  }

  void RecordEax::setKey(const plat::MBuf<unsigned char>& key) {
    PLAT_ASSERT((key.length() == 16) || (key.length() == 32));
    ctx->initKey(key.data(), static_cast<size_t>(key.length()));
    // Counting restarts with each key; under one key a nonce must not repeat.
    memset(counter_, 0, sizeof(counter_));
  }

  void RecordEax::begin(const uint8_t* header) {
    ctx->initMessage(counter_, sizeof(counter_));
    incrementCounter(counter_, sizeof(counter_));
    ctx->authHeader(header, 2);
  }

  void RecordEax::saveState(rdr::OutStream& os) const {
    os.writeBytes(counter_, sizeof(counter_));
    ctx->saveState(os);
  }

  void RecordEax::restoreState(rdr::InStream& is) {
    uint8_t restored[16];
    for (uint8_t& b : restored) b = is.readU8();
    ctx->restoreState(is);
    // Copied last, so input that ends too early leaves the current counter unchanged.
    memcpy(counter_, restored, sizeof(counter_));
  }

}
