#include "lib2/crypto/Sha.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"

#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>
#include <mbedtls/sha512.h>

#include <cstring>

namespace {

  void put32(rdr::OutStream& os, uint32_t v) {
    for (int i = 0; i < 4; i++) os.writeU8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void put64(rdr::OutStream& os, uint64_t v) {
    for (int i = 0; i < 8; i++) os.writeU8(static_cast<uint8_t>(v >> (8 * i)));
  }
  uint32_t get32(rdr::InStream& is) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(is.readU8()) << (8 * i);
    return v;
  }
  uint64_t get64(rdr::InStream& is) {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(is.readU8()) << (8 * i);
    return v;
  }
  void getBytes(rdr::InStream& is, unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; i++) p[i] = is.readU8();
  }

  // A saved state comes from outside this object: its mode must match the
  // digest size, or finish() would write more than the caller's buffer.
  void checkMode(uint8_t mode, bool expected) {
    if (mode != (expected ? 1 : 0)) throw plat::Exception("Invalid digest state");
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
    plat::wipe(ctx.get(), sizeof(Context));
  }

  void Sha::reset() {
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
    unsigned char full[64];
    if (digestBits == 160) mbedtls_sha1_finish_ret(&ctx->sha1, full);
    else if (digestBits <= 256) mbedtls_sha256_finish_ret(&ctx->sha256, full);
    else mbedtls_sha512_finish_ret(&ctx->sha512, full);
    memcpy(output, full, length());
    plat::wipe(full, sizeof(full));
  }

  void Sha::saveState(rdr::OutStream& os) const {
    if (digestBits == 160) {
      const mbedtls_sha1_context& c = ctx->sha1;
      for (uint32_t v : c.total) put32(os, v);
      for (uint32_t v : c.state) put32(os, v);
      os.writeBytes(c.buffer, sizeof(c.buffer));
    } else if (digestBits <= 256) {
      const mbedtls_sha256_context& c = ctx->sha256;
      for (uint32_t v : c.total) put32(os, v);
      for (uint32_t v : c.state) put32(os, v);
      os.writeBytes(c.buffer, sizeof(c.buffer));
      os.writeU8(c.is224 ? 1 : 0);
    } else {
      const mbedtls_sha512_context& c = ctx->sha512;
      for (uint64_t v : c.total) put64(os, v);
      for (uint64_t v : c.state) put64(os, v);
      os.writeBytes(c.buffer, sizeof(c.buffer));
      os.writeU8(c.is384 ? 1 : 0);
    }
  }

  void Sha::restoreState(rdr::InStream& is) {
    if (digestBits == 160) {
      mbedtls_sha1_context c;
      for (uint32_t& v : c.total) v = get32(is);
      for (uint32_t& v : c.state) v = get32(is);
      getBytes(is, c.buffer, sizeof(c.buffer));
      ctx->sha1 = c;
      plat::wipe(&c, sizeof(c));
    } else if (digestBits <= 256) {
      mbedtls_sha256_context c;
      for (uint32_t& v : c.total) v = get32(is);
      for (uint32_t& v : c.state) v = get32(is);
      getBytes(is, c.buffer, sizeof(c.buffer));
      checkMode(is.readU8(), digestBits == 224);
      c.is224 = digestBits == 224;
      ctx->sha256 = c;
      plat::wipe(&c, sizeof(c));
    } else {
      mbedtls_sha512_context c;
      for (uint64_t& v : c.total) v = get64(is);
      for (uint64_t& v : c.state) v = get64(is);
      getBytes(is, c.buffer, sizeof(c.buffer));
      checkMode(is.readU8(), digestBits == 384);
      c.is384 = digestBits == 384;
      ctx->sha512 = c;
      plat::wipe(&c, sizeof(c));
    }
  }

}
