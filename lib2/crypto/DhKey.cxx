/*
 * Runs one side of a Diffie-Hellman exchange over mbedtls in a group that the peer chooses.
 * generate() loads the prime, has checkSafePrime() test it, then leaves the private exponent in
 * the context and the public number in publicValue_. sharedSecret() combines that exponent with
 * the peer's number, so it needs a successful generate() first. Failures surface as exceptions,
 * and a failed generate() leaves the object as empty as reset() does.
 */
#include "lib2/crypto/DhKey.h"

#include "lib2/crypto/MbedTlsException.h"
#include "lib2/crypto/RandomStream.h"

#include <mbedtls/dhm.h>

namespace {

  // Miller-Rabin rounds with random bases: a composite a peer chose passes
  // one round with probability at most 1/4.
  const int primeRounds = 20;

  // Fails the number test by returning MBEDTLS_ERR_MPI_NOT_ACCEPTABLE.
  int checkSafePrime(const mbedtls_mpi* p, rdr::InStream* random) {
    mbedtls_mpi q;
    mbedtls_mpi_init(&q);
    mbedtls_mpi_uint residue = 0;
    int ret = mbedtls_mpi_is_prime_ext(p, primeRounds, crypto::mbedtlsRandom, random);
    // A large p that passed as prime is odd, so the shift halves p - 1 exactly: p = 23 would give
    // q = 11.
    if (ret == 0) ret = mbedtls_mpi_sub_int(&q, p, 1);
    if (ret == 0) ret = mbedtls_mpi_shift_r(&q, 1);
    if (ret == 0) ret = mbedtls_mpi_is_prime_ext(&q, primeRounds, crypto::mbedtlsRandom, random);
    if (ret == 0) ret = mbedtls_mpi_mod_int(&residue, p, 24);
    // For a safe prime, 23 means that 2 generates the subgroup of order q, and 11 that it
    // generates the whole group of order 2q. With p = 23, 2 to the 11th is 2048 = 89 * 23 + 1, so
    // 2 has order 11.
    if (ret == 0 && residue != 11 && residue != 23) ret = MBEDTLS_ERR_MPI_NOT_ACCEPTABLE;
    mbedtls_mpi_free(&q);
    return ret;
  }

}

namespace crypto {

  struct DhKey::Context {
    mbedtls_dhm_context dhm;
  };

  DhKey::DhKey() : publicValue_(0, true), ctx(new Context) {
    mbedtls_dhm_init(&ctx->dhm);
  }

  DhKey::~DhKey() {
    mbedtls_dhm_free(&ctx->dhm);
  }

  void DhKey::reset() {
    publicValue_.clear();
    mbedtls_dhm_free(&ctx->dhm);
    mbedtls_dhm_init(&ctx->dhm);
  }

  void DhKey::generate(int generator, const plat::MBuf<unsigned char>& prime) {
    RandomStream random;
    if (prime.length() < 96 || prime.length() > 512)
      throw plat::Exception("Unsupported DH key length");
    if (generator != 2) throw plat::Exception("Unsupported DH generator");

    reset();
    mbedtls_dhm_context& dhm = ctx->dhm;
    int ret = mbedtls_mpi_read_binary(&dhm.P, prime.data(), static_cast<size_t>(prime.length()));
    if (ret == 0) ret = mbedtls_mpi_lset(&dhm.G, 2);
    dhm.len = mbedtls_mpi_size(&dhm.P);
    if (ret == 0) ret = checkSafePrime(&dhm.P, &random);
    // This code means the peer's numbers were refused; other errors are library failures and keep
    // their code in the exception below.
    if (ret == MBEDTLS_ERR_MPI_NOT_ACCEPTABLE) {
      reset();
      throw plat::Exception("Invalid DH parameters");
    }
    if (ret == 0) {
      publicValue_.assign(nullptr, 0, static_cast<int>(dhm.len));
      ret = mbedtls_dhm_make_public(&dhm, static_cast<int>(dhm.len), publicValue_.data(), dhm.len,
                                    mbedtlsRandom, &random);
    }
    if (ret != 0) {
      reset();
      throw MbedTlsException("key generation failed", ret);
    }
  }

  void DhKey::sharedSecret(const plat::MBuf<unsigned char>& peerValue,
                           plat::MBuf<unsigned char>& output) {
    mbedtls_dhm_context& dhm = ctx->dhm;
    size_t peerLength = static_cast<size_t>(peerValue.length());
    output.clear();
    output.setWipe(true);
    int ret = MBEDTLS_ERR_DHM_BAD_INPUT_DATA;
    // After reset() dhm.len is 0, so no peer length passes and the call throws instead of
    // computing without a group.
    if (peerLength >= 1 && peerLength <= dhm.len)
      ret = mbedtls_dhm_read_public(&dhm, peerValue.data(), peerLength);
    if (ret == 0) {
      output.assign(nullptr, 0, static_cast<int>(dhm.len));
      size_t length = 0;
      ret = mbedtls_dhm_calc_secret(&dhm, output.data(), dhm.len, &length, mbedtlsRandom, nullptr);
      if (ret == 0) output.assign(output.data(), static_cast<int>(length));
    }
    if (ret != 0) {
      output.clear();
      throw MbedTlsException("key derivation failed", ret);
    }
  }

}
