/*
 * Tests private key decryption, consistency checks and generation, together with the parameter
 * that sets the generated size. The fixture can encrypt any 256-byte text without adding padding,
 * which lets the decryption tests choose exactly what the key finds in a block. Generation tests
 * count the turns of the timer loop and look for timers left on it, because an asynchronous
 * generation works in slices that must end with the key object. The size parameter is global, so
 * the test that changes it also restores it.
 */
#include "lib2/crypto/RsaException.h"
#include "lib2/crypto/RsaPrivateKey.h"
#include "tests/lib2/crypto/RsaTestUtil.h"
#include "tests/support/LogCapture.h"

#include <functional>
#include <vector>

using namespace rsatest;

namespace {

  struct RsaPrivateKey2048 : testing::Test {
    RsaPrivateKey2048() : independent(fromHex(zortest::rsaTestKey2048)) {
      loadKey(key, zortest::rsaTestKey2048);
    }

    // A block whose plain text is exactly the 256 bytes given, padding or not.
    std::string rawBlock(const std::string& em) {
      unsigned char out[256];
      // The bare public operation adds no padding. The text, read as a number, must be below the
      // modulus or the call fails; a leading zero byte ensures that for the texts used here.
      EXPECT_EQ(0, mbedtls_rsa_public(&independent.ctx,
                                      reinterpret_cast<const unsigned char*>(em.data()), out));
      return fromHex("0100") + std::string(reinterpret_cast<char*>(out), sizeof(out));
    }
    // The PKCS#1 v1.5 encryption padding around a message.
    static std::string padded(const std::string& message) {
      // The layout is 00 02, filler without a zero byte, a zero as separator, then the message. A
      // message of 16 bytes gets 256 - 3 - 16 = 237 bytes of filler.
      return fromHex("0002") + std::string(256 - 3 - message.size(), '\x5a') + '\0' + message;
    }

    // An expected length of -1 states no expectation: the message comes back at its real length
    // and bad padding raises an error. The position check holds the key to reading the whole
    // block.
    std::string decryptPkcs1(const std::string& block, int expected) {
      rdr::MemInStream in(block.data(), block.size());
      plat::MBuf<unsigned char> out;
      EXPECT_TRUE(key.decryptPkcs1(in, out, expected));
      EXPECT_EQ(static_cast<int>(block.size()), in.pos());
      return std::string(reinterpret_cast<const char*>(out.data()), out.length());
    }

    crypto::RsaPrivateKey key;
    MbedKey independent;
  };

  struct Counter : plat::Timer::Callback {
    bool timerExpired(plat::Timer*) override {
      fired++;
      // Returning true keeps the timer running, so it fires again on the next turn.
      return true;
    }
    int fired = 0;
  };

}

TEST_F(RsaPrivateKey2048, Pkcs1WithAnExpectedLengthAnswersThatManyBytesWhateverTheBlockHeld) {
  const std::string secret16 = "0123456789abcdef";
  const std::string secret15 = "0123456789abcde";
  EXPECT_EQ(secret16, decryptPkcs1(rawBlock(padded(secret16)), 16));
  EXPECT_EQ(secret16, decryptPkcs1(rawBlock(padded(secret16)), -1));
  EXPECT_EQ(secret15, decryptPkcs1(rawBlock(padded(secret15)), -1));

  std::string broken = padded(secret16);
  // A block type of 1 instead of 2 makes the padding invalid.
  broken[1] = 1;
  std::string noSeparator(256, '\x5a');
  noSeparator[0] = 0;
  noSeparator[1] = 2;
  // The three texts have a wrong type, no separator, and sound padding around 15 bytes where 16
  // are expected. All must look like a success from outside.
  for (const std::string& em : {broken, noSeparator, padded(secret15)}) {
    std::string first = decryptPkcs1(rawBlock(em), 16);
    std::string second = decryptPkcs1(rawBlock(em), 16);
    EXPECT_EQ(16u, first.size());
    // The substitute differs from call to call even for the same text, so it can't be a fixed
    // value.
    EXPECT_NE(first, second);
    // The real 15 bytes must not show up inside the substitute either.
    EXPECT_EQ(std::string::npos, first.find(secret15));
  }
  std::string error = failure([&] { decryptPkcs1(rawBlock(broken), -1); });
  EXPECT_EQ(0u, error.find("RSA decrypt error: RSA - ")) << error;

  // A failure other than the padding's still ends the exchange.
  std::string tooLarge = fromHex("0100") + std::string(256, '\xff');
  error = failure([&] { decryptPkcs1(tooLarge, 16); });
  EXPECT_EQ(0u, error.find("RSA decrypt error: ")) << error;
}

TEST_F(RsaPrivateKey2048, OaepRoundTripsOverSha256AndSha512) {
  const std::string secret = "a secret of some length";
  for (int shaLen : {256, 512}) {
    std::string block = written([&](rdr::OutStream& os) {
      key.encryptOaep(os, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()), shaLen);
    });
    rdr::MemInStream in(block.data(), block.size());
    plat::MBuf<unsigned char> out;
    ASSERT_TRUE(key.decryptOaep(in, out, shaLen));
    EXPECT_EQ(secret, std::string(reinterpret_cast<const char*>(out.data()), out.length()));
    EXPECT_TRUE(out.wipe());

    rdr::MemInStream again(block.data(), block.size());
    // Decrypting with the other hash must fail, yet leave the stream behind the whole block, at 2
    // + 256 = 258.
    int other = shaLen == 256 ? 512 : 256;
    std::string error = failure([&] { key.decryptOaep(again, out, other); });
    EXPECT_EQ(0u, error.find("RSA decrypt error: ")) << error;
    EXPECT_EQ(258, again.pos());
  }
}

TEST_F(RsaPrivateKey2048, BlocksFedOneByteAtATimeDecryptOnlyAfterTheirLastByte) {
  const std::string secret = "0123456789abcdef";
  std::string pkcs1 = written([&](rdr::OutStream& os) {
    key.encryptPkcs1(os, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
  });
  std::string oaep = written([&](rdr::OutStream& os) {
    key.encryptOaep(os, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()), 256);
  });
  plat::MBuf<unsigned char> out;
  feedByteByByte(pkcs1, 2, [&](rdr::InStream& is) { return key.decryptPkcs1(is, out, 16); });
  EXPECT_EQ(secret, std::string(reinterpret_cast<const char*>(out.data()), out.length()));
  // Emptied so that the secret of the first decryption can't pass for the result of the second.
  out.clear();
  feedByteByByte(oaep, 2, [&](rdr::InStream& is) { return key.decryptOaep(is, out, 256); });
  EXPECT_EQ(secret, std::string(reinterpret_cast<const char*>(out.data()), out.length()));
}

TEST_F(RsaPrivateKey2048, AnInconsistentKeyFailsItsCheck) {
  std::string form = fromHex(zortest::rsaTestKey2048);
  // P starts at 4 + 3 * 256 = 772. Reading doesn't compare the numbers with each other, so the
  // changed key still loads and only the check refuses it.
  form[4 + 3 * 256 + 10] ^= 1;  // a bit of P
  crypto::RsaPrivateKey bad;
  rdr::MemInStream in(form.data(), form.size());
  ASSERT_TRUE(bad.read(in));
  std::string error = failure([&] { bad.check(); });
  EXPECT_EQ(0u, error.find("RSA key invalid: RSA - ")) << error;
}

TEST(RsaPrivateKey, GeneratesAKeyOfRsaModulusBits) {
  ModulusBits bits(2048);
  zortest::LogCapture log("RsaKey");
  crypto::RsaPrivateKey key;
  KeyCatcher cb;
  key.generate(&cb, false);
  ASSERT_EQ(1, cb.calls);
  EXPECT_TRUE(log.has("Generating RSA private key", 30));
  EXPECT_EQ(2048, key.bits());
  EXPECT_NO_THROW(key.check());
  // The delivered form is loaded into a separate mbedTLS context, which judges the numbers
  // independently of the key class.
  MbedKey parts(cb.form);
  EXPECT_EQ(2048u, mbedtls_mpi_bitlen(&parts.ctx.N));
  EXPECT_EQ(0, mbedtls_mpi_cmp_int(&parts.ctx.E, 65537));
  EXPECT_GT(mbedtls_mpi_cmp_mpi(&parts.ctx.P, &parts.ctx.Q), 0);
  EXPECT_EQ(0, mbedtls_rsa_check_privkey(&parts.ctx));
}

TEST(RsaPrivateKey, AsynchronousGenerationRunsInSlicesBesideOtherTimers) {
  ModulusBits bits(2048);
  plat::TimerManager timers;
  Counter other;
  plat::Timer otherTimer(&other);
  // With a delay of 0 this timer is due on every turn, so its count is the number of turns.
  otherTimer.start(0);
  crypto::RsaPrivateKey key;
  KeyCatcher cb;
  key.generate(&cb, true);
  EXPECT_EQ(0, cb.calls);
  runTimers(timers, [&] { return cb.calls > 0; });
  // The other timer fired on every turn of the loop; slices run on the
  // first and then every twentieth turn, and the key came from one.
  EXPECT_EQ(1, other.fired % 20) << other.fired;
  EXPECT_EQ(2048, key.bits());
  EXPECT_NO_THROW(key.check());
  // Nothing of the generation is left on the loop.
  otherTimer.stop();
  EXPECT_EQ(-1, timers.msUntilNext());
  EXPECT_EQ(1, cb.calls);
}

TEST(RsaPrivateKey, DestroyingAKeyStopsItsPendingGeneration) {
  // At this size it is very unlikely that the two slices within 25 turns, on turns 1 and 21,
  // complete a key, so the generation is still pending when the key is destroyed.
  ModulusBits bits(8192);
  plat::TimerManager timers;
  KeyCatcher cb;
  {
    crypto::RsaPrivateKey key;
    key.generate(&cb, true);
    for (int i = 0; i < 25; i++) timers.processTimers();
  }
  EXPECT_EQ(-1, timers.msUntilNext());
  EXPECT_EQ(0, cb.calls);
}

TEST(RsaPrivateKey, RsaModulusBitsIsAnAdvancedParameterWithAnAlias) {
  plat::Configuration* global = plat::Configuration::global();
  auto* param = dynamic_cast<plat::IntParameter*>(global->find("RsaModulusBits"));
  ASSERT_NE(nullptr, param);
  EXPECT_EQ(2048, param->getInt());
  EXPECT_EQ(512, param->getMinimum());
  EXPECT_EQ(8192, param->getMaximum());
  // Captures the printed help in memory. The text and its size are complete only after fclose, and
  // the buffer must then be freed by the caller.
  auto usage = [&](bool all) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    global->printParameters(all, false, out, 80, 20);
    fclose(out);
    std::string s(text, size);
    free(text);
    return s;
  };
  // An advanced parameter is left out of the short listing and appears only in the full one.
  EXPECT_EQ(std::string::npos, usage(false).find("RsaModulusBits"));
  EXPECT_NE(std::string::npos, usage(true).find("RsaModulusBits"));
  EXPECT_STREQ("Total number of bits to use when generating public and private keys",
               param->getDescription());
  // The alias with underscores must change the same parameter object.
  EXPECT_TRUE(global->set("RSA_Modulus_Bits", "1024", 50));
  EXPECT_EQ(1024, param->getInt());
  // One above the maximum of 8192 is refused.
  EXPECT_FALSE(global->set("RsaModulusBits", "8193", 50));
  // The parameter belongs to the whole process, so 1024 would otherwise stay in force for later
  // tests.
  param->resetToDefault();
}
