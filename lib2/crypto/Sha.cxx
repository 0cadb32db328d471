/*
 * Computes SHA-1 and SHA-2 digests with mbedtls, and saves or restores a digest in progress. The
 * digest size alone decides which member of the context union is in use: SHA-1 for 160 bits, the
 * SHA-256 context up to 256, the SHA-512 context above. Every method that touches the context
 * repeats this choice, so a change to it must be made in all of them.
 */
#include "lib2/crypto/Sha.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <mbedtls/sha512.h>

#include <cstring>
#include <type_traits>

namespace {

  // The running context is written as it lies in memory on the supported
  // platform: byte count, chaining state (little-endian words), block buffer.
  template <typename Word> void putWord(rdr::OutStream& os, Word v) {
    // The lowest byte goes first: 0x01020304 is written as 04 03 02 01.
    for (size_t i = 0; i < sizeof(Word); i++) os.writeU8(static_cast<uint8_t>(v >> (8 * i)));
  }
  template <typename Word> Word getWord(rdr::InStream& is) {
    Word v = 0;
    // The cast comes before the shift, since a plain byte would be promoted to int, too narrow for
    // the shifts of a 64-bit word.
    for (size_t i = 0; i < sizeof(Word); i++) v |= static_cast<Word>(is.readU8()) << (8 * i);
    return v;
  }

  template <typename Ctx> void saveFields(rdr::OutStream& os, const Ctx& c) {
    // For SHA-256 this is 8 bytes of count, 32 of state and 64 of buffer, 104 in all; readFields()
    // must keep the same order.
    for (auto v : c.total) putWord(os, v);
    for (auto v : c.state) putWord(os, v);
    os.writeBytes(c.buffer, sizeof(c.buffer));
  }
  template <typename Ctx> void readFields(rdr::InStream& is, Ctx& c) {
    // v is a reference, so its type is stripped to the bare word that getWord() builds.
    for (auto& v : c.total) v = getWord<typename std::remove_reference<decltype(v)>::type>(is);
    for (auto& v : c.state) v = getWord<typename std::remove_reference<decltype(v)>::type>(is);
    for (auto& b : c.buffer) b = is.readU8();
  }

  // A saved state comes from outside this object: its mode must match the
  // digest size, or finish() would write more than the caller's buffer.
  int checkMode(uint8_t mode, bool expected) {
    // Values other than 0 and 1 are refused as well.
    if (mode != (expected ? 1 : 0)) throw plat::Exception("Invalid digest state");
    return mode;
  }

  // Reads into a copy so that a short read leaves the running digest alone.
  template <typename Ctx, typename Finish> void restore(rdr::InStream& is, Ctx& target, Finish finish) {
    Ctx c;
    readFields(is, c);
    finish(c);
    // Reached only when all fields were read and finish accepted the mode byte.
    target = c;
    plat::wipe(&c, sizeof(c));
  }

}

namespace crypto {

  struct Sha::Context {
    union {
      mbedtls_sha1_context sha1;
      mbedtls_sha256_context sha256;
      mbedtls_sha512_context sha512;
    };
  };

  Sha::Sha(int bits) : digestBits(bits) {
    PLAT_ASSERT(digestBits == 160 || digestBits == 224 || digestBits == 256 ||
                digestBits == 384 || digestBits == 512);
    ctx.reset(new Context);
    if (digestBits == 160) mbedtls_sha1_init(&ctx->sha1);
    else if (digestBits <= 256) mbedtls_sha256_init(&ctx->sha256);
    else mbedtls_sha512_init(&ctx->sha512);
    reset();
  }

  Sha::~Sha() {
    // Covers the whole union, whichever member was in use.
    plat::wipe(ctx.get(), sizeof(Context));
  }

  void Sha::reset() {
    // The last argument of the other two calls selects the shorter variant, SHA-224 or SHA-384,
    // which shares its context type with the longer one.
    if (digestBits == 160) mbedtls_sha1_starts_ret(&ctx->sha1);
    else if (digestBits <= 256) mbedtls_sha256_starts_ret(&ctx->sha256, digestBits == 224);
    else mbedtls_sha512_starts_ret(&ctx->sha512, digestBits == 384);
  }

  void Sha::update(size_t length, const void* data) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    if (digestBits == 160) mbedtls_sha1_update_ret(&ctx->sha1, p, length);
    else if (digestBits <= 256) mbedtls_sha256_update_ret(&ctx->sha256, p, length);
    else mbedtls_sha512_update_ret(&ctx->sha512, p, length);
  }

  void Sha::finish(void* output, size_t bufSize) {
    PLAT_ASSERT(bufSize >= static_cast<size_t>(digestBits/8));
    // Large enough for the longest digest; only length() bytes reach the caller, 48 of them for
    // SHA-384.
    unsigned char full[64];
    if (digestBits == 160) mbedtls_sha1_finish_ret(&ctx->sha1, full);
    else if (digestBits <= 256) mbedtls_sha256_finish_ret(&ctx->sha256, full);
    else mbedtls_sha512_finish_ret(&ctx->sha512, full);
    memcpy(output, full, length());
    plat::wipe(full, sizeof(full));
  }

  void Sha::saveState(rdr::OutStream& os) const {
    if (digestBits == 160) {
      saveFields(os, ctx->sha1);
    } else if (digestBits <= 256) {
      saveFields(os, ctx->sha256);
      // SHA-224 and SHA-256 states have the same layout, so this byte is what tells them apart on
      // restoring.
      os.writeU8(ctx->sha256.is224 ? 1 : 0);
    } else {
      saveFields(os, ctx->sha512);
      os.writeU8(ctx->sha512.is384 ? 1 : 0);
    }
  }

  void Sha::restoreState(rdr::InStream& is) {
    if (digestBits == 160) {
      // SHA-1 has no variants and saves no mode byte, so there is nothing more to read.
      restore(is, ctx->sha1, [](mbedtls_sha1_context&) {});
    } else if (digestBits <= 256) {
      restore(is, ctx->sha256, [&](mbedtls_sha256_context& c) {
        c.is224 = checkMode(is.readU8(), digestBits == 224);
      });
    } else {
      restore(is, ctx->sha512, [&](mbedtls_sha512_context& c) {
        c.is384 = checkMode(is.readU8(), digestBits == 384);
      });
    }
  }

}
