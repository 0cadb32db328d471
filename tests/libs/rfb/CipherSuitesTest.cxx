/*
 * Checks the cipher suite lookups and the byte layouts built from suite ids against fixed
 * expectations. The lookups take a bare id and never fail: unknown ids get a placeholder text, or
 * 0 key and encryption bits with a 256-bit hash. The layout tests spell out the transcript and the
 * parameter list byte by byte.
 */
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/SecTypes.h"
#include "libs/rfb/SuiteParamList.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/MemOutStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CipherSuites, TableTextsAndUnknownIds) {
  EXPECT_STREQ("SignOnly", rfb::cipherSuiteName(0x0101));
  EXPECT_STREQ("RSA / NULL", rfb::cipherSuiteAlgorithms(0x0101));
  EXPECT_STREQ("RA4-PSK-Only_128", rfb::cipherSuiteName(0x0402));
  EXPECT_STREQ("ECDHE-Curve25519-RSA / AES-GCM-128,NULL-HMAC-SHA1",
               rfb::cipherSuiteAlgorithms(0x0204));

  // Texts for unknown ids live in one shared buffer, so name changes under the caller on the next
  // such lookup. Copy the text if it has to last.
  const char* name = rfb::cipherSuiteName(0x0305);
  EXPECT_EQ(std::string("[unknown cipherSuite 0x0305]"), name);
  rfb::cipherSuiteAlgorithms(0x0801);  // shares the buffer
  EXPECT_STREQ("[unknown cipherSuite 0x0801]", name);
}

TEST(CipherSuites, PropertiesFollowTheId) {
  // Key bits and encryption bits differ for 0x0204: 0 and 128. The text key follows the key bits,
  // so that suite is shown as having no encryption.
  struct { int id, keyBits, encryptionBits, hashBits; bool psk; const char* textKey; } cases[] = {
    {0x0101, 0, 0, 256, false, "rfb_security_no_encryption"},
    {0x0202, 128, 128, 256, false, "rfb_security_128_AES"},
    {0x0303, 256, 256, 512, false, "rfb_security_256_AES"},
    {0x0204, 0, 128, 256, false, "rfb_security_no_encryption"},
    {0x0402, 128, 128, 256, true, "rfb_security_128_AES"},
    {0x0602, 128, 128, 256, true, "rfb_security_128_AES"},
    {0x0703, 256, 256, 512, true, "rfb_security_256_AES"},
    {0x0801, 0, 0, 256, false, "rfb_security_no_encryption"},
    {0x0305, 0, 0, 256, false, "rfb_security_no_encryption"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.keyBits, rfb::cipherSuiteKeyBits(c.id));
    EXPECT_EQ(c.encryptionBits, rfb::cipherSuiteEncryptionBits(c.id));
    EXPECT_EQ(c.hashBits, rfb::cipherSuiteHashBits(c.id));
    EXPECT_EQ(c.psk, rfb::cipherSuiteUsesPsk(c.id));
    EXPECT_STREQ(c.textKey, rfb::encryptionTextKey(rfb::cipherSuiteKeyBits(c.id)));
  }
}

TEST(CipherSuites, LevelNames) {
  // Levels count from 1. A level outside a known suite is "[invalid]", while an unknown suite
  // gives "[unknown]" even for level 1.
  struct { int id, level; const char* name; } cases[] = {
    {0x0101, 1, "NULL"},         {0x0101, 2, "[invalid]"},
    {0x0202, 1, "AES-GCM-128"},  {0x0202, 2, "[invalid]"},
    {0x0303, 1, "AES-GCM-256"},  {0x0303, 0, "[invalid]"},
    {0x0204, 1, "AES-GCM-128"},  {0x0204, 2, "NULL-HMAC-SHA1"},
    {0x0204, 3, "[invalid]"},    {0x0205, 1, "[unknown]"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(c.name, rfb::cipherSuiteLevelName(c.id, c.level)) << c.id << " " << c.level;
}

TEST(CipherSuites, PreferenceOrder) {
  EXPECT_EQ((rfb::IdList{0x0602, 0x0202, 0x0703, 0x0303, 0x0101, 0x0204}),
            rfb::IdList(rfb::cipherSuitePreference));
}

TEST(CipherSuites, Transcript) {
  plat::MBuf<unsigned char> out;
  // In order: version 5 and 0 as 32-bit numbers, the suite count 2 and the two ids, a flag byte, a
  // 16-bit count of 0 parameters, then the version again and the chosen suite. That makes 27
  // bytes.
  rfb::cipherSuiteTranscript(out, 5, 0, rfb::IdList{0x0602, 0x0202}, 0, rfb::SuiteParamList(),
                             5, 0, 0x0202);
  const std::vector<uint8_t> expected = {
    0, 0, 0, 5, 0, 0, 0, 0, 0, 2, 6, 2, 2, 2, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 2, 2};
  EXPECT_EQ(expected, std::vector<uint8_t>(out.data(), out.data() + out.length()));
  EXPECT_TRUE(out.wipe());
}

TEST(SuiteParamList, WireForm) {
  rfb::SuiteParamList params;
  rdr::MemOutStream empty;
  params.write(empty);
  // An empty list still writes its 16-bit count of 0.
  EXPECT_EQ(2, empty.length());

  const uint8_t data[] = {0xAA, 0xBB};
  // Becomes 14 bytes: entry count 1, name length 3 in one byte, the name, data length 2 in 16
  // bits, the data, then one suite id, 0x0602.
  params.add("psk", data, sizeof(data), rfb::IdList{0x0602});
  rdr::MemOutStream os;
  params.write(os);
  const std::vector<uint8_t> expected = {
    0, 1, 3, 'p', 's', 'k', 0, 2, 0xAA, 0xBB, 0, 1, 6, 2};
  EXPECT_EQ(expected, std::vector<uint8_t>(os.data(), os.data() + os.length()));
}
