/*
 * Reads, writes and copies RSA keys, and encrypts and verifies with the public part through
 * mbedtls. Reading can stop for lack of input: readBits keeps the declared size and reader the
 * partial field, so the caller repeats the same call until it succeeds. Signature blocks go
 * through the same reader, so a key read and a block read must not overlap on one object. Padding
 * is set on the key's context just before an operation and reset right after it, ahead of any
 * throw for its result.
 */
#include "lib2/crypto/RsaKey.h"

#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/BigNum.h"
#include "lib2/crypto/MbedTlsException.h"
#include "lib2/crypto/RandomStream.h"
#include "lib2/crypto/RsaException.h"
#include "lib2/crypto/RsaKeyImpl.h"
#include "lib2/crypto/Sha.h"

#include <mbedtls/error.h>

#include <climits>
#include <vector>

namespace {

  const uint32_t noKey = 0xFFFFFFFF;

  // As a temporary in a throw expression it lives until the exception is built, so text stays
  // valid while the message is formatted.
  struct ErrorText {
    explicit ErrorText(int code) { mbedtls_strerror(code, text, sizeof(text)); }
    char text[200];
  };

}

namespace crypto {

  RsaKey::RsaKey() : impl(new RsaKeyImpl), readBits(0) {}

  RsaKey::~RsaKey() {}

  int RsaKey::bits() const { return static_cast<int>(mbedtls_mpi_bitlen(&impl->ctx.N)); }

  void RsaKey::clear() {
    impl->clear();
    readBits = 0;
    reader.reset();
  }

  void RsaKey::writePublic(rdr::OutStream& os, bool variableE) const {
    const mbedtls_rsa_context& ctx = impl->ctx;
    int b = bits();
    if (b == 0) {
      os.writeU32(noKey);
      return;
    }
    // Rounds up to whole bytes: 1024 bits give 128, 1025 give 129. The fixed form pads E to this
    // width too.
    int n = (b + 7) / 8;
    os.writeU32(static_cast<uint32_t>(b));
    bigNumWriteF(os, &ctx.N, n);
    if (variableE)
      bigNumWriteV(os, &ctx.E, n, 0);
    else
      bigNumWriteF(os, &ctx.E, n);
  }

  bool RsaKey::readPublic(rdr::InStream& is, bool variableE) {
    return readKey(is, variableE, false);
  }

  // readBits tells where a read stands: 0 is not started, -1 is the no-key marker, and any other
  // value is the declared size of a key in progress.
  bool RsaKey::readKey(rdr::InStream& is, bool variableE, bool withPrivate) {
    try {
      if (readBits == 0) {
        clear();
        if (is.avail() == 0 && !is.check(false, 1)) return false;
        uint32_t declared = is.readU32();
        // 0 means no read in progress, so it joins the other bad sizes.
        readBits = declared == noKey ? -1 : declared > INT_MAX ? INT_MAX : static_cast<int>(declared);
        // readBits now remembers the size, so a repeated call must continue behind it.
        is.setCheckpoint();
      }
      if (readBits == -1) {
        readBits = 0;
        return true;
      }
      if (readBits < 512 || readBits > 8192) throw RsaException("Unsupported RSA key length");
      int n = (readBits + 7) / 8;
      // Bytes of a half-size number, rounding an odd bit count up: 2048 bits give n = 256 and h =
      // 128, while 1025 bits give 129 and 65.
      int h = ((readBits + 1) / 2 + 7) / 8;
      mbedtls_rsa_context& ctx = impl->ctx;
      if (!bigNumReadF(is, &ctx.N, n, reader)) return false;
      if (!(variableE ? bigNumReadV(is, &ctx.E, reader, n) : bigNumReadF(is, &ctx.E, n, reader)))
        return false;
      // Taken from the actual modulus, not the declared size: with 1024 declared but a zero top
      // byte, len is at most 127. Encryption and block reads use this length.
      ctx.len = (mbedtls_mpi_bitlen(&ctx.N) + 7) / 8;
      if (withPrivate) {
        if (!bigNumReadF(is, &ctx.D, n, reader)) return false;
        for (mbedtls_mpi* x : {&ctx.P, &ctx.Q, &ctx.DP, &ctx.DQ, &ctx.QP})
          if (!bigNumReadF(is, x, h, reader)) return false;
      }
      readBits = 0;
      return true;
    } catch (rdr::BlockException&) {
      // Input is merely missing, so readBits and reader are kept for the next call.
      throw;
    } catch (...) {
      // A refused key is not resumed: the next read starts afresh.
      readBits = 0;
      reader.reset();
      throw;
    }
  }

  void RsaKey::copyPublicTo(RsaKey& other) const {
    // Clearing first also removes any private part of other, which must therefore not be this key
    // itself.
    other.clear();
    mbedtls_rsa_context& to = other.impl->ctx;
    int ret = mbedtls_mpi_copy(&to.N, &impl->ctx.N);
    if (ret == 0) ret = mbedtls_mpi_copy(&to.E, &impl->ctx.E);
    if (ret != 0) throw MbedTlsException("mpi_copy", ret);
    to.len = impl->ctx.len;
  }

  void RsaKey::assign(const RsaKey& other) {
    if (&other == this) return;
    int ret = mbedtls_rsa_copy(&impl->ctx, &other.impl->ctx);
    if (ret != 0) throw MbedTlsException("rsa_copy", ret);
  }

  void RsaKey::encryptPkcs1(rdr::OutStream& os, size_t length, const uint8_t* data) const {
    encrypt(os, length, data, MBEDTLS_RSA_PKCS_V15, 0);
  }

  void RsaKey::encryptOaep(rdr::OutStream& os, size_t length, const uint8_t* data, int shaLen) const {
    rsaHashId(shaLen);
    encrypt(os, length, data, MBEDTLS_RSA_PKCS_V21, shaLen);
  }

  void RsaKey::encrypt(rdr::OutStream& os, size_t length, const uint8_t* data, int padding,
                       int shaLen) const {
    size_t n = impl->ctx.len;
    // The extra byte gives data() real storage even when n is 0.
    std::vector<uint8_t> block(n + 1);
    int ret;
    {
      // The inner scope frees the process-wide generator before anything is written to os.
      RandomStream rs;
      // Changes the context behind impl although the method is const, so one key must not be used
      // by two threads at once.
      impl->setPadding(padding, shaLen);
      // The cast matters: mbedtlsRandom turns the void pointer back into exactly this type.
      ret = mbedtls_rsa_pkcs1_encrypt(&impl->ctx, mbedtlsRandom, static_cast<rdr::InStream*>(&rs),
                                      MBEDTLS_RSA_PUBLIC, length, data, block.data());
      impl->resetPadding();
    }
    if (ret != 0) throw RsaException("RSA encrypt error: %s", ErrorText(ret).text);
    os.writeU16(static_cast<uint16_t>(n));
    os.writeBytes(block.data(), n);
  }

  bool RsaKey::verify(size_t sigLength, const uint8_t* sig, size_t dataLength, const uint8_t* data,
                      int shaLen) const {
    mbedtls_md_type_t md = static_cast<mbedtls_md_type_t>(rsaHashId(shaLen));
    size_t n = impl->ctx.len;
    if (sigLength != n)
      throw RsaException("RSA verify error: bad length %d (should be %d)", static_cast<int>(sigLength),
                         static_cast<int>(n));
    uint8_t hash[64];
    Sha sha(shaLen);
    sha.update(dataLength, data);
    sha.finish(hash, sizeof(hash));
    unsigned int hashLen = static_cast<unsigned int>(shaLen / 8);
    impl->setPadding(MBEDTLS_RSA_PKCS_V21, shaLen);
    // md appears twice, for the message hash and for the mask generation.
    int ret = mbedtls_rsa_rsassa_pss_verify_ext(&impl->ctx, nullptr, nullptr, MBEDTLS_RSA_PUBLIC, md,
                                                hashLen, hash, md, static_cast<int>(hashLen), sig);
    impl->resetPadding();
    if (ret != 0) throw RsaException("RSA verify error: %s", ErrorText(ret).text);
    return true;
  }

  // False means only that the signature has not fully arrived; a mismatch throws.
  bool RsaKey::readAndVerify(rdr::InStream& is, size_t dataLength, const uint8_t* data, int shaLen) {
    const uint8_t* sig = readBlock(is);
    if (!sig) return false;
    // Created only for a complete block, because releasing a partial one would lose the bytes
    // gathered so far. It also ends the block when verify throws.
    BlockRelease release(*this, is);
    return verify(impl->ctx.len, sig, dataLength, data, shaLen);
  }

  const uint8_t* RsaKey::readBlock(rdr::InStream& is) {
    // A busy reader means an earlier call already took the length, which must not be read twice.
    if (!reader.busy()) {
      int n = static_cast<int>(impl->ctx.len);
      int length = is.readU16();
      if (length != n)
        throw RsaException("RSA decrypt/check error: bad length %d (should be %d)", length, n);
      // Reached only when the length on the wire is 0 as well.
      if (n == 0) throw RsaException("RSA decrypt/check error: no key");
      reader.init(&is, n, nullptr);
    }
    try {
      return reader.read(&is);
    } catch (rdr::BlockException&) {
      return nullptr;
    }
  }

  // Callers finish with the pointer from readBlock before this; afterwards the next readBlock
  // expects a new length.
  void RsaKey::releaseBlock(rdr::InStream& is) {
    reader.reset();
    is.setCheckpoint();
  }

}
