/*
 * Plays the server in a Diffie-Hellman login and hands the test the user name and password the
 * client sent. The server's group and public value go out first, then the client's whole answer is
 * read, and the MD5 of the shared secret becomes the AES key that opens it. All traffic runs
 * through the two callbacks, and nothing is kept between calls.
 */
#include "tests/support/ArdServer.h"

#include "tests/support/Ra2Server.h"

#include <mbedtls/aes.h>
#include <mbedtls/bignum.h>
#include <mbedtls/dhm.h>
#include <mbedtls/md5.h>

#include <cstring>

namespace zortest {

namespace {

// The NUL-ended text at the start of a 64-byte half.
std::string text(const uint8_t* half)
{
  // A half with no NUL in it gives all 64 characters; the read never runs into the next half.
  return std::string(reinterpret_cast<const char*>(half), strnlen(reinterpret_cast<const char*>(half), 64));
}

} // namespace

bool ArdServer::exchange(const Read& read, const Write& write, std::string& user,
                         std::string& password)
{
  static const unsigned char prime[] = MBEDTLS_DHM_RFC3526_MODP_2048_P_BIN;
  static const unsigned char generator[] = MBEDTLS_DHM_RFC3526_MODP_2048_G_BIN;
  const size_t k = sizeof(prime);
  mbedtls_dhm_context dhm;
  mbedtls_dhm_init(&dhm);
  // The answer is 128 encrypted bytes followed by the client's public value of k bytes: 128 + 256
  // = 384.
  Bytes own(k), secret(k), answer(128 + k);
  size_t secretLength = 0;
  bool ok = mbedtls_mpi_read_binary(&dhm.P, prime, k) == 0 &&
            mbedtls_mpi_read_binary(&dhm.G, generator, sizeof(generator)) == 0;
  dhm.len = k;
  ok = ok && mbedtls_dhm_make_public(&dhm, static_cast<int>(k), own.data(), k, testRandom,
                                     nullptr) == 0;
  if (ok) {
    // The generator goes out as the plain number 2 and has to equal the one loaded into dhm.G, or
    // the two sides compute different secrets.
    write(WireWriter().u16(2).u16(static_cast<unsigned>(k)).bytes(prime, k).bytes(own).take());
    ok = read(answer.data(), answer.size()) &&
         mbedtls_dhm_read_public(&dhm, answer.data() + 128, k) == 0 &&
         mbedtls_dhm_calc_secret(&dhm, secret.data(), secret.size(), &secretLength, testRandom,
                                 nullptr) == 0;
  }
  mbedtls_dhm_free(&dhm);
  if (!ok)
    return false;
  // The library drops leading zero bytes from the secret, but the hash covers the full k bytes. A
  // secret of 255 bytes gets one zero in front.
  Bytes padded(k - secretLength, 0);
  padded.insert(padded.end(), secret.begin(), secret.begin() + static_cast<long>(secretLength));
  uint8_t key[16];
  mbedtls_md5_ret(padded.data(), padded.size(), key);
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  mbedtls_aes_setkey_dec(&aes, key, 128);
  uint8_t plain[128];
  for (int i = 0; i < 128; i += 16)
    mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_DECRYPT, answer.data() + i, plain + i);
  mbedtls_aes_free(&aes);
  user = text(plain);
  password = text(plain + 64);
  return true;
}

} // namespace zortest
