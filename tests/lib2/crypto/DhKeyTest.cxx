/*
 * Tests Diffie-Hellman keys: which groups generate() takes, that two sides reach one secret, and
 * which peer values sharedSecret() refuses. A key needs generate() before sharedSecret(), since
 * that call sets its group. Failures arrive as exceptions, which errorFrom turns into text, with
 * "no exception" for success. After a refusal the tests also check that the output stayed empty.
 */
#include "lib1/plat/Hex.h"
#include "lib1/plat/MBuf.h"
#include "lib2/crypto/DhKey.h"
#include "lib2/crypto/RandomStream.h"
#include "tests/lib2/crypto/RecordFixture.h"

#include <gtest/gtest.h>
#include <mbedtls/bignum.h>

#include <string>

namespace {

using cryptotest::errorFrom;

// The 768-bit and 1024-bit groups of the IKE standard: safe primes with
// generator 2.
const char* const prime768 =
  "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
  "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A63A3620"
  "FFFFFFFFFFFFFFFF";
const char* const prime1024 =
  "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
  "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
  "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

plat::MBuf<unsigned char> hex(const char* text) {
  plat::MBuf<unsigned char> buf;
  EXPECT_TRUE(plat::hexToBin(text, buf));
  return buf;
}

plat::MBuf<unsigned char> filled(int length, unsigned char value) {
  plat::MBuf<unsigned char> b(length);
  for (int i = 0; i < length; i++) b[i] = value;
  return b;
}

// A prime p of the given size whose (p - 1) / 2 is not prime.
plat::MBuf<unsigned char> unsafePrime(int bits) {
  mbedtls_mpi p, q;
  mbedtls_mpi_init(&p);
  mbedtls_mpi_init(&q);
  for (;;) {
    // Flags of 0 ask for an ordinary prime, with no demand that (p - 1) / 2 be prime as well.
    EXPECT_EQ(0, mbedtls_mpi_gen_prime(&p, static_cast<size_t>(bits), 0, crypto::mbedtlsRandom, nullptr));
    // q becomes (p - 1) / 2. The primality test returns 0 for a prime, so the loop goes on until q
    // fails it.
    mbedtls_mpi_sub_int(&q, &p, 1);
    mbedtls_mpi_shift_r(&q, 1);
    if (mbedtls_mpi_is_prime_ext(&q, 10, crypto::mbedtlsRandom, nullptr) != 0) break;
  }
  plat::MBuf<unsigned char> out(static_cast<int>(mbedtls_mpi_size(&p)));
  mbedtls_mpi_write_binary(&p, out.data(), static_cast<size_t>(out.length()));
  mbedtls_mpi_free(&p);
  mbedtls_mpi_free(&q);
  return out;
}

}

TEST(DhKey, RefusesGroupsOutsideWhatItAccepts) {
  // The lengths 95 and 513 lie just outside 96 to 512 bytes. The 90-byte case also has a bad
  // generator and still reports the length, so length is checked first. The last entry, 96 bytes
  // of 0xff, is 2^768 - 1, which is divisible by 3 and so not prime.
  const struct {
    int generator;
    plat::MBuf<unsigned char> prime;
    const char* error;
  } cases[] = {
    {2, filled(95, 0xfb), "Unsupported DH key length"},
    {2, filled(513, 0xfb), "Unsupported DH key length"},
    {5, filled(90, 0xfb), "Unsupported DH key length"},
    {5, hex(prime1024), "Unsupported DH generator"},
    {2, unsafePrime(768), "Invalid DH parameters"},
    {2, filled(96, 0xff), "Invalid DH parameters"},
  };
  for (const auto& c : cases) {
    crypto::DhKey key;
    EXPECT_EQ(c.error, errorFrom([&] { key.generate(c.generator, c.prime); }))
      << c.prime.length() << " bytes, generator " << c.generator;
    EXPECT_TRUE(key.publicValue().empty());
  }
}

TEST(DhKey, TwoSidesAgreeOnTheSecret) {
  for (const char* prime : {prime768, prime1024}) {
    crypto::DhKey a, b;
    a.generate(2, hex(prime));
    b.generate(2, hex(prime));
    // Public values are expected at the full length of the prime, 96 or 128 bytes, even when the
    // number itself is smaller.
    ASSERT_EQ(hex(prime).length(), a.publicValue().length());
    EXPECT_TRUE(a.publicValue().wipe());
    plat::MBuf<unsigned char> secretA, secretB;
    a.sharedSecret(b.publicValue(), secretA);
    b.sharedSecret(a.publicValue(), secretB);
    EXPECT_TRUE(secretA == secretB);
    // The secret is a number without leading zero bytes, so its length varies from run to run. The
    // bound leaves room for two such bytes.
    EXPECT_GE(secretA.length(), hex(prime).length() - 2);
  }
}

TEST(DhKey, ASecretWithAZeroTopByteIsOneByteShorter) {
  crypto::DhKey key;
  key.generate(2, hex(prime768));
  // Peer values 2, 3, 4, ...: about one secret in 256 has a zero top byte.
  bool found = false;
  // The search stops at the first 95-byte secret. The key is random, so the hit comes at a
  // different y each run, and nearly 5000 tries make a miss very unlikely.
  for (int y = 2; y < 5000 && !found; y++) {
    plat::MBuf<unsigned char> peer(96), secret;
    // y goes into the last two bytes, high byte first: 300 is stored as 01 2c.
    peer[94] = static_cast<unsigned char>(y >> 8);
    peer[95] = static_cast<unsigned char>(y);
    key.sharedSecret(peer, secret);
    ASSERT_GE(secret.length(), 94);
    ASSERT_NE(0, secret[0]);
    found = secret.length() == 95;
  }
  EXPECT_TRUE(found);
}

TEST(DhKey, APeerValueLongerThanThePrimeOrEmptyIsRefused) {
  crypto::DhKey key;
  key.generate(2, hex(prime768));
  plat::MBuf<unsigned char> secret;
  // The prime has 96 bytes, so 97 is the shortest length that is too long.
  for (int length : {97, 0}) {
    plat::MBuf<unsigned char> peer = filled(length, 0x01);
    std::string error = errorFrom([&] { key.sharedSecret(peer, secret); });
    // A position of 0 means the message starts with this text. What follows it is left open.
    EXPECT_EQ(0u, error.find("key derivation failed: ")) << error;
    EXPECT_TRUE(secret.empty());
  }
}

// Values outside 2..p-2 would pin the secret to 0, 1 or +-1.
TEST(DhKey, PeerValuesOutsideTwoToPMinusTwoAreRefused) {
  crypto::DhKey key;
  key.generate(2, hex(prime768));
  plat::MBuf<unsigned char> p = hex(prime768);
  auto minus = [&](unsigned char d) {
    plat::MBuf<unsigned char> v = p;
    // Only the last byte changes. With d at most 2, 0xff goes down to 0xfd at the lowest, so no
    // borrow is needed.
    v[95] = static_cast<unsigned char>(v[95] - d); // the prime ends in 0xff
    return v;
  };
  auto small = [](unsigned char y) {
    plat::MBuf<unsigned char> v = filled(96, 0);
    v[95] = y;
    return v;
  };
  // The pairs 1 and 2, and p-1 and p-2, sit on both sides of each limit, so a check that is off by
  // one fails here.
  const struct {
    const char* name;
    plat::MBuf<unsigned char> value;
    bool accepted;
  } cases[] = {
    {"0", small(0), false},   {"1", small(1), false},       {"p-1", minus(1), false},
    {"p", minus(0), false},   {"2", small(2), true},        {"p-2", minus(2), true},
  };
  for (const auto& c : cases) {
    plat::MBuf<unsigned char> secret;
    std::string error = errorFrom([&] { key.sharedSecret(c.value, secret); });
    if (c.accepted) {
      EXPECT_EQ("no exception", error) << c.name;
      // Leading zero bytes are dropped from the secret, so an accepted value cannot be held to
      // exactly 96.
      EXPECT_GE(secret.length(), 90) << c.name;
    } else {
      EXPECT_EQ(0u, error.find("key derivation failed: ")) << c.name << ": " << error;
      EXPECT_TRUE(secret.empty()) << c.name;
    }
  }
}
