/*
 * Turns a password into a DES key and encrypts the challenge with Mbed TLS as two separate ECB
 * blocks, so equal halves get equal answers.
 */
#include "tests/support/ZorAuth.h"

#include <mbedtls/des.h>

#include <cstring>

namespace zortest {

Challenge zorAuthResponse(const Challenge& challenge, const std::string& password)
{
  unsigned char key[8] = {};
  for (size_t i = 0; i < 8 && i < password.size(); i++) {
    unsigned v = static_cast<unsigned char>(password[i]), mirrored = 0;
    // Bit 0 moves to bit 7 and so on: 'a', 0x61, becomes 0x86.
    for (int bit = 0; bit < 8; bit++)
      if (v & (1u << bit))
        mirrored |= 0x80u >> bit;
    key[i] = static_cast<unsigned char>(mirrored);
  }
  mbedtls_des_context ctx;
  mbedtls_des_init(&ctx);
  mbedtls_des_setkey_enc(&ctx, key);
  Challenge out;
  mbedtls_des_crypt_ecb(&ctx, challenge.data(), out.data());
  mbedtls_des_crypt_ecb(&ctx, challenge.data() + 8, out.data() + 8);
  mbedtls_des_free(&ctx);
  memset(key, 0, sizeof(key));
  return out;
}

} // namespace zortest
