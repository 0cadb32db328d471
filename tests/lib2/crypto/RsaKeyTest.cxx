/*
 * Exercises RSA keys through their wire forms, their encryption and their signature check. Most
 * tests serialise a loaded key with the written helper, read the bytes back whole or one at a
 * time, and compare the result by writing it again, so equality means equal bytes rather than
 * equal fields. Encrypted blocks are opened and signatures are made by a separate mbedTLS context
 * holding the same key, so a mistake shared by both directions of the key class can't hide. Stream
 * positions are checked wherever an early stop or an error must leave the input at a known place.
 */
#include "lib2/crypto/RsaException.h"
#include "lib2/crypto/RsaKey.h"
#include "tests/lib2/crypto/RsaTestUtil.h"

#include <mbedtls/sha256.h>

#include <cstring>

using namespace rsatest;

namespace {

  // A public key in the fixed form with a declared size and E.
  std::string publicForm(uint32_t bits, const std::string& e) {
    // The modulus length is rounded up to whole bytes: 511 bits give 64, 8193 give 1025 and 0
    // gives 0.
    size_t n = (bits + 7) / 8;
    std::string s;
    // The declared size goes first, as four bytes with the highest first.
    for (int i = 3; i >= 0; i--) s += static_cast<char>(bits >> (8 * i));
    s += std::string(n, '\xc5');
    // E is padded on the left to the length of the modulus. It must not be longer than n, or the
    // subtraction wraps; the case of size 0 therefore passes an empty E.
    s += std::string(n - e.size(), '\0') + e;
    return s;
  }

  // Loads the key afresh for each test, so a test may change it without affecting the next.
  struct RsaKey2048 : testing::Test {
    RsaKey2048() { loadKey(key, zortest::rsaTestKey2048); }
    crypto::RsaPrivateKey key;
  };

}

TEST(RsaKey, NoKeyMarkerReadsAsAnEmptyKeyAndIsWrittenForOne) {
  // The extra byte after the marker shows that reading stops at position 4 and leaves what follows
  // to the next reader.
  std::string bytes = fromHex("ffffffff") + "x";
  rdr::MemInStream in(bytes.data(), bytes.size());
  crypto::RsaPrivateKey key;
  // The key starts out filled, so a size of 0 afterwards proves that the marker clears an earlier
  // key.
  loadKey(key, zortest::rsaTestKey1024);
  EXPECT_TRUE(key.readPublic(in, false));
  EXPECT_EQ(4, in.pos());
  EXPECT_EQ(0, key.bits());
  EXPECT_EQ(fromHex("ffffffff"), written([&](rdr::OutStream& os) { key.writePublic(os, true); }));
  EXPECT_EQ(fromHex("ffffffff"), written([&](rdr::OutStream& os) { key.write(os); }));
}

TEST(RsaKey, DeclaredSizesAndFieldsAreChecked) {
  const std::string e = fromHex("010001");
  // An empty error means that the read must succeed. The last two cases cut the form after 4 + 128
  // bytes, where E would begin, and append E with its own length: 0x81 = 129 bytes is one more
  // than the modulus has and overflows, while 0x80 = 128 just fits.
  struct Case {
    std::string bytes;
    bool variableE;
    const char* error;
  } cases[] = {
    {publicForm(511, e), false, "Unsupported RSA key length"},
    {publicForm(8193, e), false, "Unsupported RSA key length"},
    {publicForm(0, ""), false, "Unsupported RSA key length"},
    {publicForm(512, e), false, ""},
    {publicForm(8192, e), false, ""},
    {publicForm(1024, std::string(3, '\0')), false, "bigNumReadF invalid bytes"},
    {publicForm(1024, "").substr(0, 4 + 128) + fromHex("0081") + std::string(129, '\1'), true,
     "bigNumReadV overflow"},
    {publicForm(1024, "").substr(0, 4 + 128) + fromHex("0080") + std::string(128, '\1'), true, ""},
  };
  for (const Case& c : cases) {
    rdr::MemInStream in(c.bytes.data(), c.bytes.size());
    crypto::RsaKey key;
    try {
      EXPECT_TRUE(key.readPublic(in, c.variableE));
      // Getting here with an error expected is a failure too: the comparison with the empty string
      // then reports the missing exception.
      EXPECT_STREQ("", c.error) << c.bytes.size();
    } catch (plat::Exception& ex) {
      EXPECT_STREQ(c.error, ex.str()) << c.bytes.size();
      // The size check throws an exception of type Rsa, while the number readers throw one whose
      // type name is empty.
      bool fixedText = strcmp(c.error, "Unsupported RSA key length") == 0;
      EXPECT_STREQ(fixedText ? "Rsa" : "", ex.typeName());
    }
  }
}

TEST_F(RsaKey2048, WireFormsHaveTheirSizesAndReadBackEqual) {
  std::string fixed = written([&](rdr::OutStream& os) { key.writePublic(os, false); });
  std::string variable = written([&](rdr::OutStream& os) { key.writePublic(os, true); });
  std::string whole = written([&](rdr::OutStream& os) { key.write(os); });
  // The fixed form is 4 + 256 + 256 = 516 bytes. The variable one stores E as a 2-byte length and
  // 3 bytes: 4 + 256 + 2 + 3 = 265.
  EXPECT_EQ(516u, fixed.size());
  EXPECT_EQ(265u, variable.size());
  // Offset 260 is 4 + 256, where the length of E starts: 0003, then 010001.
  EXPECT_EQ(fromHex("0003010001"), variable.substr(260));
  EXPECT_EQ(fromHex(zortest::rsaTestKey2048), whole);
  EXPECT_EQ(2048, key.bits());

  // Both forms are compared through the fixed form, so a key read from the short E must write the
  // padded one again.
  for (bool isVariable : {false, true}) {
    const std::string& form = isVariable ? variable : fixed;
    crypto::RsaKey back;
    rdr::MemInStream in(form.data(), form.size());
    EXPECT_TRUE(back.readPublic(in, isVariable));
    EXPECT_EQ(fixed, written([&](rdr::OutStream& os) { back.writePublic(os, false); }));
  }
}

TEST_F(RsaKey2048, KeysFedOneByteAtATimeReadToTheSameKey) {
  std::string fixed = written([&](rdr::OutStream& os) { key.writePublic(os, false); });
  std::string variable = written([&](rdr::OutStream& os) { key.writePublic(os, true); });
  std::string whole = written([&](rdr::OutStream& os) { key.write(os); });

  crypto::RsaKey pub;
  EXPECT_GT(feedByteByByte(fixed, 4, [&](rdr::InStream& is) { return pub.readPublic(is, false); }), 500);
  EXPECT_EQ(fixed, written([&](rdr::OutStream& os) { pub.writePublic(os, false); }));

  // The V length of E is a fixed-size read too.
  crypto::RsaKey pubV;
  // 262 is 4 + 256 + 2, the offset just behind the length of E.
  feedByteByByte(variable, 262, [&](rdr::InStream& is) { return pubV.readPublic(is, true); });
  EXPECT_EQ(fixed, written([&](rdr::OutStream& os) { pubV.writePublic(os, false); }));

  crypto::RsaPrivateKey priv;
  feedByteByByte(whole, 4, [&](rdr::InStream& is) { return priv.read(is); });
  EXPECT_EQ(whole, written([&](rdr::OutStream& os) { priv.write(os); }));
  // Equal bytes only show that the numbers arrived; the check also shows that they fit together as
  // a private key.
  EXPECT_NO_THROW(priv.check());
}

TEST_F(RsaKey2048, CopiesTakeThePublicPartOrTheWholeKey) {
  std::string fixed = written([&](rdr::OutStream& os) { key.writePublic(os, false); });
  crypto::RsaPrivateKey pub;
  // The target holds a shorter key first, so the copy has to replace a modulus of another size.
  loadKey(pub, zortest::rsaTestKey1024);
  key.copyPublicTo(pub);
  EXPECT_EQ(fixed, written([&](rdr::OutStream& os) { pub.writePublic(os, false); }));
  // With only the public part copied, the target must not pass for a complete private key.
  EXPECT_NE("", failure([&] { pub.check(); }));

  crypto::RsaPrivateKey copy;
  copy.assign(key);
  // Assigning a key to itself must keep it; clearing the target before copying would lose the
  // numbers.
  copy.assign(copy);
  EXPECT_EQ(fromHex(zortest::rsaTestKey2048), written([&](rdr::OutStream& os) { copy.write(os); }));
}

TEST_F(RsaKey2048, EncryptsIntoOneBlockOfTheModulusLength) {
  MbedKey independent(fromHex(zortest::rsaTestKey2048));
  const std::string secret = "sixteen byte key";
  for (bool oaep : {false, true}) {
    std::string block = written([&](rdr::OutStream& os) {
      if (oaep)
        key.encryptOaep(os, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()), 256);
      else
        key.encryptPkcs1(os, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
    });
    // The block is a 2-byte length and 256 bytes, as long as the modulus; 0x0100 is 256.
    ASSERT_EQ(258u, block.size());
    EXPECT_EQ(fromHex("0100"), block.substr(0, 2));
    // One context serves both rounds, so its padding has to be switched to match the way this
    // block was encrypted.
    mbedtls_rsa_set_padding(&independent.ctx, oaep ? MBEDTLS_RSA_PKCS_V21 : MBEDTLS_RSA_PKCS_V15,
                            oaep ? MBEDTLS_MD_SHA256 : MBEDTLS_MD_NONE);
    unsigned char plain[256];
    size_t length = 0;
    ASSERT_EQ(0, mbedtls_rsa_pkcs1_decrypt(&independent.ctx, testRandom, nullptr, MBEDTLS_RSA_PRIVATE,
                                           &length,
                                           reinterpret_cast<const unsigned char*>(block.data()) + 2,
                                           plain, sizeof(plain)));
    EXPECT_EQ(secret, std::string(reinterpret_cast<char*>(plain), length));
  }

  // OAEP over SHA-512 leaves 256 - 2 * 64 - 2 = 126 bytes.
  std::string tooLong(127, 'x');
  // One byte over that limit must fail. Only the start of the message is compared.
  std::string error = failure([&] {
    rdr::MemOutStream os;
    key.encryptOaep(os, tooLong.size(), reinterpret_cast<const uint8_t*>(tooLong.data()), 512);
  });
  EXPECT_EQ(0u, error.find("RSA encrypt error: RSA - Bad input parameters")) << error;
}

TEST_F(RsaKey2048, ABlockOfTheWrongLengthIsRefusedBeforeItsBytes) {
  // The prefix 0x00ff announces 255 bytes, one fewer than the modulus has. Position 2 afterwards
  // means that the prefix was consumed and the body was not.
  std::string bytes = fromHex("00ff") + std::string(255, '\1');
  rdr::MemInStream in(bytes.data(), bytes.size());
  EXPECT_EQ("RSA decrypt/check error: bad length 255 (should be 256)",
            failure([&] { key.readBlock(in); }));
  EXPECT_EQ(2, in.pos());
}

TEST_F(RsaKey2048, PssSignaturesVerifyOnlyWithTheDigestLengthAsSalt) {
  MbedKey signer(fromHex(zortest::rsaTestKey2048));
  const std::string data = "the server's transcript";
  unsigned char hash[32];
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(data.data()), data.size(), hash, 0);
  // Signs the digest itself with a chosen salt length, whereas the key under test is given the
  // data and has to hash it.
  auto sign = [&](int saltLength) {
    mbedtls_rsa_set_padding(&signer.ctx, MBEDTLS_RSA_PKCS_V21, MBEDTLS_MD_SHA256);
    unsigned char sig[256];
    EXPECT_EQ(0, mbedtls_rsa_rsassa_pss_sign_ext(&signer.ctx, testRandom, nullptr, MBEDTLS_MD_SHA256,
                                                 32, hash, saltLength, sig));
    return std::string(reinterpret_cast<char*>(sig), sizeof(sig));
  };
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());

  std::string good = sign(32);
  EXPECT_TRUE(key.verify(good.size(), reinterpret_cast<const uint8_t*>(good.data()), data.size(),
                         bytes, 256));
  // This differs from the good signature in its salt of 20 bytes instead of 32, and that alone
  // must get it refused.
  std::string shortSalt = sign(20);
  std::string error = failure([&] {
    key.verify(shortSalt.size(), reinterpret_cast<const uint8_t*>(shortSalt.data()), data.size(),
               bytes, 256);
  });
  EXPECT_EQ(0u, error.find("RSA verify error: RSA - ")) << error;
  // The bytes come from the good signature, so the refusal can only rest on the length passed.
  EXPECT_EQ("RSA verify error: bad length 255 (should be 256)", failure([&] {
              key.verify(255, reinterpret_cast<const uint8_t*>(good.data()), data.size(), bytes, 256);
            }));

  // On the wire, byte by byte; the block ends with its check either way.
  std::string block = fromHex("0100") + good;
  EXPECT_GT(feedByteByByte(block, 2, [&](rdr::InStream& is) {
              return key.readAndVerify(is, data.size(), bytes, 256);
            }), 250);
  // A refused block must still be consumed to its end. Otherwise the second call would start
  // inside the first signature instead of at the next length prefix.
  std::string both = fromHex("0100") + shortSalt + fromHex("0100") + good;
  rdr::MemInStream in(both.data(), both.size());
  EXPECT_NE("", failure([&] { key.readAndVerify(in, data.size(), bytes, 256); }));
  EXPECT_TRUE(key.readAndVerify(in, data.size(), bytes, 256));
}
