/*
 * Adds the private side to an RSA key: its wire form, a consistency check, generation and
 * decryption. Generation runs in impl, which calls generated() once the numbers are in place, and
 * that hands the key to the callback kept in generateCb. Both decryption methods fetch one block
 * and pass it to decryptBlock(), which returns the mbedtls result instead of throwing. OAEP turns
 * a failure into an exception, while PKCS#1 with an expected length hides bad padding behind
 * random bytes.
 */
#include "lib2/crypto/RsaPrivateKey.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/BigNum.h"
#include "lib2/crypto/MbedTlsException.h"
#include "lib2/crypto/RandomStream.h"
#include "lib2/crypto/RsaException.h"
#include "lib2/crypto/RsaKeyImpl.h"
#include "lib2/crypto/RsaPrivateKeyGetter.h"

#include <algorithm>

namespace {

  plat::LogWriter vlog("RsaKey");

  plat::IntParameter rsaModulusBits("RsaModulusBits",
                                    "Total number of bits to use when generating public and "
                                    "private keys",
                                    2048, true, nullptr, 512, 8192);
  plat::ParameterAlias rsaModulusBitsAlias("RSA_Modulus_Bits", &rsaModulusBits);

  const int publicExponent = 65537;

  // All ones when a equals b, else zero, without a branch on either.
  unsigned int ctEqual(size_t a, size_t b) {
    // Equal inputs give x = 0, and ~0 & (0 - 1) has its top bit set, so the result is 1. For 5 and
    // 4, x is 1 and ~1 & 0 is 0. Callers flip the result with 1 ^, which needs exactly 0 or 1.
    size_t x = a ^ b;
    // x - 1 borrows into the top bit only when x is zero.
    return static_cast<unsigned int>(((~x & (x - 1)) >> (sizeof(x) * 8 - 1)) & 1);
  }

}

namespace crypto {

  bool RsaPrivateKey::read(rdr::InStream& is) { return readKey(is, false, true); }

  void RsaPrivateKey::write(rdr::OutStream& os) const {
    writePublic(os, false);
    int b = bits();
    // An empty key consists of its public part alone.
    if (b == 0) return;
    int n = (b + 7) / 8;
    // The size of the longer prime, as (b + 1) / 2 bits is what generation gives P: 2048 bits make
    // n 256 and h 128.
    int h = ((b + 1) / 2 + 7) / 8;
    const mbedtls_rsa_context& ctx = impl->ctx;
    bigNumWriteF(os, &ctx.D, n);
    for (const mbedtls_mpi* x : {&ctx.P, &ctx.Q, &ctx.DP, &ctx.DQ, &ctx.QP}) bigNumWriteF(os, x, h);
  }

  void RsaPrivateKey::check() const {
    int ret = mbedtls_rsa_check_privkey(&impl->ctx);
    if (ret != 0) throw RsaException("RSA key invalid: %s", MbedTlsException(nullptr, ret).str());
  }

  void RsaPrivateKey::generate(RsaKeyRequestCallback* cb, bool async) {
    vlog.info("Generating RSA private key");
    // One generation at a time: generateCb stays set until generated() runs.
    PLAT_ASSERT(!generateCb && cb);
    generateCb = cb;
    impl->startGeneration(rsaModulusBits, publicExponent, this, async);
  }

  void RsaPrivateKey::generated() {
    RsaKeyRequestCallback* cb = generateCb;
    // Cleared before the call, since gotKey() may destroy this key, as the key store does, or
    // start another generation.
    generateCb = nullptr;
    cb->gotKey(this);
  }

  int RsaPrivateKey::decryptBlock(const uint8_t* block, uint8_t* out, size_t outMax,
                                  size_t* outLength, int padding, int shaLen) {
    impl->setPadding(padding, shaLen);
    // Blinding draws from a random stream made for the call.
    int ret = mbedtls_rsa_pkcs1_decrypt(&impl->ctx, mbedtlsRandom, nullptr, MBEDTLS_RSA_PRIVATE,
                                        outLength, block, out, outMax);
    impl->resetPadding();
    return ret;
  }

  bool RsaPrivateKey::decryptOaep(rdr::InStream& is, plat::MBuf<unsigned char>& out, int shaLen) {
    // Called only for its assertion, so that a wrong shaLen is caught before anything is read.
    rsaHashId(shaLen);
    const uint8_t* block = readBlock(is);
    if (!block) return false;
    BlockRelease release(*this, is);
    size_t n = impl->ctx.len;
    plat::MBuf<unsigned char> plain(static_cast<int>(n), true);
    size_t length = 0;
    int ret = decryptBlock(block, plain.data(), n, &length, MBEDTLS_RSA_PKCS_V21, shaLen);
    if (ret != 0) throw RsaException("RSA decrypt error: %s", MbedTlsException(nullptr, ret).str());
    out.setWipe(true);
    out.assign(plain.data(), static_cast<int>(length));
    return true;
  }

  bool RsaPrivateKey::decryptPkcs1(rdr::InStream& is, plat::MBuf<unsigned char>& out,
                                   int expectedLength) {
    const uint8_t* block = readBlock(is);
    if (!block) return false;
    BlockRelease release(*this, is);
    size_t n = impl->ctx.len;
    out.setWipe(true);
    size_t expected = expectedLength < 0 ? 0 : static_cast<size_t>(expectedLength);
    // A peer must not learn whether its padding was valid: the substitute
    // is drawn first, the decryption always runs into an n-byte buffer and
    // the result is picked by a mask.
    plat::MBuf<unsigned char> substitute(static_cast<int>(expected), true);
    if (expectedLength >= 0) {
      RandomStream rs;
      RandomStream::readRandom(rs, substitute.data(), expected);
    }
    // At least expected bytes long, because the loop at the end reads plain[i] up to there even
    // when expected exceeds the block size n.
    plat::MBuf<unsigned char> plain(static_cast<int>(std::max(n, expected)), true);
    size_t length = 0;
    int ret = decryptBlock(block, plain.data(), n, &length, MBEDTLS_RSA_PKCS_V15, 0);
    unsigned int paddingFailed = ctEqual(static_cast<size_t>(-ret),
                                         static_cast<size_t>(-MBEDTLS_ERR_RSA_INVALID_PADDING));
    // Any nonzero result counts as failed. With an expected length, bad padding must not throw, so
    // it is masked out of the test below and ends in the substitute.
    unsigned int failed = 1 ^ ctEqual(static_cast<size_t>(-ret), 0);
    // Other failures say nothing about the padding.
    if (expectedLength < 0 ? failed : (failed & (1 ^ paddingFailed)))
      throw RsaException("RSA decrypt error: %s", MbedTlsException(nullptr, ret).str());
    // A failure has already thrown here, so length is valid.
    if (expectedLength < 0) {
      out.assign(plain.data(), static_cast<int>(length));
      return true;
    }
    // 0u - 1 gives the mask 0xFF, which picks the plain text, and 0u - 0 gives 0x00, which picks
    // the substitute. With 48 bytes expected, a valid block holding 47 gets mask 0x00.
    unsigned char mask =
      static_cast<unsigned char>(0u - ((1 ^ failed) & ctEqual(length, expected)));
    out.assign(nullptr, 0, static_cast<int>(expected));
    // Both buffers are read for every byte, so the work is the same whichever one is picked.
    for (size_t i = 0; i < expected; i++)
      out[i] = static_cast<unsigned char>((plain[i] & mask) | (substitute[i] & ~mask));
    return true;
  }

}
