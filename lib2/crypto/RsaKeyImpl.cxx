/*
 * Holds the mbedtls context of an RSA key and fills it with a new key, either in one blocking call
 * or in short slices run from a timer. startGeneration() empties the context and sets the
 * exponent; slice() then searches for the two primes and derives the private numbers from them. A
 * prime P once found stays in the context from one slice to the next, while an interrupted search
 * leaves zero behind. When a slice succeeds, complete() reports to the waiting key, which may
 * destroy this object.
 */
#include "lib2/crypto/RsaKeyImpl.h"

#include "lib1/plat/Time.h"
#include "lib2/crypto/RandomStream.h"
#include "lib2/crypto/RsaPrivateKey.h"

#include <mbedtls/error.h>

namespace {

  // Slices give the event loop back after this much prime search.
  const int64_t sliceTicks = 100000;
  // Timer expiries from one slice to the next, so that the loop's other
  // work runs in between.
  const int sliceEvery = 20;

  // A failure of the arithmetic itself (memory, bad input) is a fault of
  // this code, not of any input.
  void checkRet(int ret, const char* what, const char* file, unsigned int line) {
    if (ret == 0) return;
    char error[200];
    mbedtls_strerror(ret, error, sizeof(error));
    plat::AssertionFail e("!ret", file, line);
    e.addDetail("%s: %s", what, error);
    plat::fatalError(e);
  }
// A macro, so that the fatal error names the file and line of the failing call and not those of
// checkRet().
#define CHECK_RET(expr, what) checkRet((expr), what, __FILE__, __LINE__)

  // Miller-Rabin rounds for an error rate of at most 2^-80 on random
  // candidates of that size.
  int primeRounds(int bits) {
    // The primes of a 2048-bit key have 1024 bits and get 3 rounds; smaller candidates need more.
    return bits >= 1300 ? 2 : bits >= 850 ? 3 : bits >= 650 ? 4 : bits >= 350 ? 8 :
           bits >= 250 ? 12 : bits >= 150 ? 18 : 27;
  }

  // Scoped mbedtls numbers for intermediate values.
  struct Mpi {
    Mpi() { mbedtls_mpi_init(&v); }
    ~Mpi() { mbedtls_mpi_free(&v); }
    Mpi(const Mpi&) = delete;
    Mpi& operator=(const Mpi&) = delete;
    mbedtls_mpi v;
  };

}

namespace crypto {

  int rsaHashId(int shaLen) {
    PLAT_ASSERT(shaLen == 256 || shaLen == 512);
    return shaLen == 256 ? MBEDTLS_MD_SHA256 : MBEDTLS_MD_SHA512;
  }

  RsaKey::RsaKeyImpl::RsaKeyImpl() : targetBits(0), countdown(0), key(nullptr), timer(this) {
    mbedtls_rsa_init(&ctx, MBEDTLS_RSA_PKCS_V15, MBEDTLS_MD_NONE);
  }

  RsaKey::RsaKeyImpl::~RsaKeyImpl() {
    timer.stop();
    mbedtls_rsa_free(&ctx);
  }

  void RsaKey::RsaKeyImpl::clear() {
    // mbedtls_rsa_free zeroes every number, private ones included.
    mbedtls_rsa_free(&ctx);
    // The context is set up again for reuse; its P is now zero, which slice() takes as no prime
    // found yet.
    mbedtls_rsa_init(&ctx, MBEDTLS_RSA_PKCS_V15, MBEDTLS_MD_NONE);
  }

  void RsaKey::RsaKeyImpl::setPadding(int padding, int shaLen) {
    // Only v2.1 padding takes a hash, so shaLen may be 0 for v1.5 without tripping the assertion
    // in rsaHashId().
    mbedtls_rsa_set_padding(&ctx, padding,
                            padding == MBEDTLS_RSA_PKCS_V21 ? rsaHashId(shaLen) : MBEDTLS_MD_NONE);
  }

  void RsaKey::RsaKeyImpl::resetPadding() {
    mbedtls_rsa_set_padding(&ctx, MBEDTLS_RSA_PKCS_V15, MBEDTLS_MD_NONE);
  }

  void RsaKey::RsaKeyImpl::startGeneration(int bits, int exponent, RsaPrivateKey* k, bool async) {
    timer.stop();
    clear();
    targetBits = bits;
    CHECK_RET(mbedtls_mpi_lset(&ctx.E, exponent), "key generation failed");
    key = k;
    if (async) {
      // With 1 the first expiry runs a slice straight away instead of counting down.
      countdown = 1;
      timer.start(0);
      return;
    }
    while (!slice()) {}
    complete();
  }

  bool RsaKey::RsaKeyImpl::timerExpired(plat::Timer*) {
    // From 20, 19 expiries only count down to 1 and the next one runs a slice.
    if (countdown != 1) {
      countdown--;
      return true;
    }
    countdown = sliceEvery;
    if (!slice()) return true;
    complete();
    return false;
  }

  void RsaKey::RsaKeyImpl::complete() {
    targetBits = 0;
    // The members are cleared before the call because generated() may destroy this object; no
    // member may be touched after it.
    RsaPrivateKey* k = key;
    key = nullptr;
    k->generated();
  }

  bool RsaKey::RsaKeyImpl::slice() {
    int64_t deadline = plat::monotonicTime() + sliceTicks;
    RandomStream rs;
    void* random = static_cast<rdr::InStream*>(&rs);
    int bits = targetBits;
    // A nonzero P comes from an earlier slice and is kept, so only Q is searched for again.
    if (mbedtls_mpi_cmp_int(&ctx.P, 0) == 0 &&
        !generatePrime(&ctx.P, (bits + 1) / 2, deadline, random))
      return false;
    Mpi p1, q1, h, g;
    for (;;) {
      if (!generatePrime(&ctx.Q, bits / 2, deadline, random)) return false;
      if (mbedtls_mpi_cmp_mpi(&ctx.P, &ctx.Q) < 0) mbedtls_mpi_swap(&ctx.P, &ctx.Q);
      // Q has no inverse modulo an equal P, so QP could not be computed.
      if (mbedtls_mpi_cmp_mpi(&ctx.P, &ctx.Q) == 0) continue;
      CHECK_RET(mbedtls_mpi_mul_mpi(&ctx.N, &ctx.P, &ctx.Q), "key generation failed");
      // Two 1024-bit primes just above 2^1023 multiply to just above 2^2046, which has 2047 bits
      // and not 2048; another Q is tried then.
      if (mbedtls_mpi_bitlen(&ctx.N) != static_cast<size_t>(bits)) continue;
      CHECK_RET(mbedtls_mpi_sub_int(&p1.v, &ctx.P, 1), "key generation failed");
      CHECK_RET(mbedtls_mpi_sub_int(&q1.v, &ctx.Q, 1), "key generation failed");
      CHECK_RET(mbedtls_mpi_mul_mpi(&h.v, &p1.v, &q1.v), "key generation failed");
      CHECK_RET(mbedtls_mpi_gcd(&g.v, &ctx.E, &h.v), "key generation failed");
      // E has an inverse modulo (P-1)(Q-1) only when they share no factor; otherwise inv_mod below
      // would fail and end the program.
      if (mbedtls_mpi_cmp_int(&g.v, 1) != 0) continue;
      CHECK_RET(mbedtls_mpi_inv_mod(&ctx.D, &ctx.E, &h.v), "key generation failed");
      CHECK_RET(mbedtls_mpi_mod_mpi(&ctx.DP, &ctx.D, &p1.v), "key generation failed");
      CHECK_RET(mbedtls_mpi_mod_mpi(&ctx.DQ, &ctx.D, &q1.v), "key generation failed");
      CHECK_RET(mbedtls_mpi_inv_mod(&ctx.QP, &ctx.Q, &ctx.P), "key generation failed");
      ctx.len = (static_cast<size_t>(bits) + 7) / 8;
      return true;
    }
  }

  bool RsaKey::RsaKeyImpl::generatePrime(mbedtls_mpi* x, int bits, int64_t deadline, void* random) {
    size_t b = static_cast<size_t>(bits);
    int rejected = 0;
    for (;;) {
      CHECK_RET(mbedtls_mpi_fill_random(x, (b + 7) / 8, mbedtlsRandom, random),
                "prime generation failed");
      size_t len = mbedtls_mpi_bitlen(x);
      // For b = 1025, 129 bytes may give 1032 bits: shifting by 8 leaves 1024, and setting bit
      // 1024 makes exactly 1025.
      if (len > b) CHECK_RET(mbedtls_mpi_shift_r(x, len - (b - 1)), "prime generation failed");
      CHECK_RET(mbedtls_mpi_set_bit(x, b - 1, 1), "prime generation failed");
      CHECK_RET(mbedtls_mpi_set_bit(x, 0, 1), "prime generation failed");
      // Stepping past the top of the range starts again from fresh bytes.
      while (mbedtls_mpi_bitlen(x) == b) {
        int ret = mbedtls_mpi_is_prime_ext(x, primeRounds(bits), mbedtlsRandom, random);
        if (ret == 0) return true;
        if (ret != MBEDTLS_ERR_MPI_NOT_ACCEPTABLE) CHECK_RET(ret, "prime generation failed");
        if (++rejected % 5 != 0 && plat::monotonicTime() > deadline) {
          // Zero tells the next slice() that this prime is still missing.
          CHECK_RET(mbedtls_mpi_lset(x, 0), "prime generation failed");
          return false;
        }
        CHECK_RET(mbedtls_mpi_add_int(x, x, 2), "prime generation failed");
      }
    }
  }

}
