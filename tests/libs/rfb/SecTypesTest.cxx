/*
 * Checks the lookups that start from a security type number or group name: the name, the members
 * of a group, the key and encryption strength, and the text shown for that strength. The strength
 * leads to a message key, and the key to a text in the message catalogue, so the last test
 * registers a small English table before it asks for texts.
 */
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/IdList.h"
#include "libs/rfb/SecTypes.h"

#include "lib1/plat/Messages.h"

#include <gtest/gtest.h>

#include <string>

TEST(SecTypes, Names) {
  EXPECT_STREQ("None", rfb::secTypeName(1));
  EXPECT_STREQ("ZorAuth", rfb::secTypeName(2));
  EXPECT_STREQ("SSOr_256", rfb::secTypeName(134));
  EXPECT_STREQ("Ard", rfb::secTypeName(30));

  const char* first = rfb::secTypeName(16);
  EXPECT_EQ(std::string("[unknown secType 16]"), first);
  rfb::secTypeName(-7);  // the next unknown lookup reuses the buffer
  EXPECT_STREQ("[unknown secType -7]", first);
}

TEST(SecTypes, GroupsMatchIgnoringCase) {
  EXPECT_EQ((rfb::IdList{6, 130}), rfb::IdList(rfb::secTypeGroup("ra2NE")));
  EXPECT_EQ((rfb::IdList{13, 133, 5, 129}), rfb::IdList(rfb::secTypeGroup("RA2")));
  EXPECT_EQ((rfb::IdList{14, 134, 11, 131}), rfb::IdList(rfb::secTypeGroup("sso")));
  EXPECT_EQ((rfb::IdList{12, 132}), rfb::IdList(rfb::secTypeGroup("SSOne")));
  EXPECT_EQ(nullptr, rfb::secTypeGroup("RA3"));
  // A type name with its key size is not a group name, so it finds nothing, just as an unknown
  // name or null does.
  EXPECT_EQ(nullptr, rfb::secTypeGroup("RA2_128"));
  EXPECT_EQ(nullptr, rfb::secTypeGroup(nullptr));
}

TEST(SecTypes, KeyAndEncryptionBitsFollowTheNumber) {
  // Rows from 3 to 14 have 128 key bits and rows from 129 to 134 have 256; the others have none.
  // Among the keyed rows an odd number also encrypts, while an even one such as 4 or 130 has a key
  // but no encryption. The exceptions are 14 and 134, which are even and encrypt.
  struct { int id, keyBits, encryptionBits; const char* textKey; } cases[] = {
    {1, 0, 0, "rfb_security_no_encryption"},
    {2, 0, 0, "rfb_security_no_encryption"},
    {3, 128, 128, "rfb_security_128_AES"},
    {4, 128, 0, "rfb_security_no_encryption"},
    {12, 128, 0, "rfb_security_no_encryption"},
    {13, 128, 128, "rfb_security_128_AES"},
    {14, 128, 128, "rfb_security_128_AES"},
    {15, 0, 0, "rfb_security_no_encryption"},  // odd, but outside the keyed range
    {30, 0, 0, "rfb_security_no_encryption"},
    {129, 256, 256, "rfb_security_256_AES"},
    {130, 256, 0, "rfb_security_no_encryption"},
    {134, 256, 256, "rfb_security_256_AES"},
    {135, 0, 0, "rfb_security_no_encryption"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.keyBits, rfb::secTypeKeyBits(c.id));
    EXPECT_EQ(c.encryptionBits, rfb::secTypeEncryptionBits(c.id));
    EXPECT_STREQ(c.textKey, rfb::encryptionTextKey(rfb::secTypeEncryptionBits(c.id)));
  }
}

TEST(SecTypes, EncryptionTextIsLookedUpInTheCatalogue) {
  static const plat::Message texts[] = {
    {"rfb_security_no_encryption", "no encryption"},
    {"rfb_security_128_AES", "128-bit AES encryption"},
    {"rfb_security_256_AES", "256-bit AES encryption"},
  };
  // Static, like the texts it points to, because it is registered by address and must outlive this
  // test.
  static const plat::MessageTable table{"en", texts, 3};
  plat::addMessageTable(&table);
  EXPECT_STREQ("no encryption", rfb::secTypeEncryptionText(6));
  EXPECT_STREQ("128-bit AES encryption", rfb::secTypeEncryptionText(13));
  EXPECT_STREQ("256-bit AES encryption", rfb::secTypeEncryptionText(129));
  EXPECT_STREQ("no encryption", rfb::cipherSuiteEncryptionText(0x0204));
  EXPECT_STREQ("256-bit AES encryption", rfb::cipherSuiteEncryptionText(0x0303));
}
