/*
 * Computes an MD5 digest through mbedtls. The constructor starts the hash, update adds data in
 * pieces, and finish ends it; nothing restarts the context, so each message takes a new object.
 */
#include "lib2/crypto/Md5.h"

#include "lib1/plat/MBuf.h"

#include <mbedtls/md5.h>

namespace crypto {

  struct Md5::Context {
    mbedtls_md5_context md5;
  };

  Md5::Md5() : ctx(new Context) {
    mbedtls_md5_init(&ctx->md5);
    mbedtls_md5_starts_ret(&ctx->md5);
  }

  Md5::~Md5() {
    mbedtls_md5_free(&ctx->md5);
  }

  void Md5::update(size_t length, const void* data) {
    mbedtls_md5_update_ret(&ctx->md5, static_cast<const unsigned char*>(data), length);
  }

  void Md5::finish(plat::MBuf<unsigned char>& output) {
    unsigned char digest[16];
    mbedtls_md5_finish_ret(&ctx->md5, digest);
    output.assign(digest, 16);
  }

}
