#include "lib2/crypto/standalone/PasswordObfuscation.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/ConfigParameter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  std::string hex(const plat::MBuf<unsigned char>& b) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < b.length(); i++) {
      s += digits[b[i] >> 4];
      s += digits[b[i] & 15];
    }
    return s;
  }

  plat::MBuf<unsigned char> bytes(const char* text, int length) {
    return plat::MBuf<unsigned char>(reinterpret_cast<const unsigned char*>(text), length);
  }

  std::string roundTrip(const char* text) {
    plat::MBuf<unsigned char> stored;
    crypto::obfuscatePassword(stored, text);
    plat::String back = crypto::deobfuscatePassword(stored);
    return back.get();
  }

}

// Known stored forms under the default key pin both the key and the
// mirrored key-bit order that existing files were written with.
TEST(PasswordObfuscation, StoredFormsUnderTheDefaultKey) {
  // Text is filled up to a multiple of 8 bytes with at least one block: 0 and 8 characters give 8
  // bytes, 9 give 16.
  struct { const char* text; const char* stored; } cases[] = {
    {"", "5ab2cdc0badcaf13"},
    {"password", "db3fc3ef7dab6b03"},
    {"passwort9", "d250235152300925ecdfab2c199eb321"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    plat::MBuf<unsigned char> stored;
    crypto::obfuscatePassword(stored, c.text);
    EXPECT_EQ(c.stored, hex(stored));
    EXPECT_EQ(c.text, std::string(crypto::deobfuscatePassword(stored).get()));
  }
}

TEST(PasswordObfuscation, NoTextAndEmptyBuffer) {
  plat::MBuf<unsigned char> stored;
  crypto::obfuscatePassword(stored, "old");
  stored.setWipe(true);
  // Null text empties the buffer and reads back as null, unlike the empty text, which is stored as
  // one block.
  crypto::obfuscatePassword(stored, nullptr);
  EXPECT_TRUE(stored.empty());
  EXPECT_TRUE(stored.wipe());  // the flag is kept
  EXPECT_TRUE(crypto::deobfuscatePassword(stored).isNull());
}

TEST(PasswordObfuscation, NonAsciiTextCarriesTheMarker) {
  const char* text = "caf\xC3\xA9!";  // 6 bytes of UTF-8
  plat::MBuf<unsigned char> stored;
  crypto::obfuscatePassword(stored, text);
  // The 6 bytes are filled up to 8, and the 4 marker bytes follow in the clear.
  ASSERT_EQ(12, stored.length());
  EXPECT_EQ("UTF8", std::string(reinterpret_cast<const char*>(stored.data()) + 8, 4));
  plat::MBuf<unsigned char> copy = stored;
  EXPECT_STREQ(text, crypto::deobfuscatePassword(stored).get());
  EXPECT_EQ(copy, stored);  // reading leaves the stored form as written

  // 16 + 2 bytes put the accented character in the third block, after two full ones.
  EXPECT_EQ(std::string(16, 'x') + "\xC3\xA9", roundTrip((std::string(16, 'x') + "\xC3\xA9").c_str()));
}

TEST(PasswordObfuscation, MarkerAloneIsTheEmptyText) {
  // No block stands before the marker, so the result is empty but not null.
  plat::String text = crypto::deobfuscatePassword(bytes("UTF8", 4));
  ASSERT_FALSE(text.isNull());
  EXPECT_STREQ("", text.get());
}

TEST(PasswordObfuscation, BadLengths) {
  plat::MBuf<unsigned char> stored;
  crypto::obfuscatePassword(stored, "12345678");
  const plat::MBuf<unsigned char> twelve(stored.data(), 8);
  plat::MBuf<unsigned char> noMarker;
  noMarker.assign(twelve, 12);

  // 4 and 12 are lengths a marked form can have (0 + 4 and 8 + 4), so abcd and abcdefghUTF9 are
  // refused for the missing marker, while 7 fits no form.
  const plat::MBuf<unsigned char> cases[] = {bytes("abcd", 4), noMarker, bytes("1234567", 7),
                                             bytes("abcdefghUTF9", 12)};
  for (const auto& c : cases) {
    try {
      crypto::deobfuscatePassword(c);
      ADD_FAILURE() << "length " << c.length() << " accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("bad obfuscated password length", e.str());
    }
  }
}

TEST(PasswordObfuscation, KeyComesFromTheSetting) {
  plat::MBuf<unsigned char> underDefault;
  crypto::obfuscatePassword(underDefault, "secret");

  ASSERT_TRUE(crypto::passwordObfuscationKey.setParam("0123456789abcdef", 50));
  plat::MBuf<unsigned char> underOther;
  crypto::obfuscatePassword(underOther, "secret");
  EXPECT_NE(underDefault, underOther);
  EXPECT_STREQ("secret", crypto::deobfuscatePassword(underOther).get());

  // Four hex digits instead of sixteen make the key too short, and both directions must throw
  // rather than work with it.
  ASSERT_TRUE(crypto::passwordObfuscationKey.setParam("0123", 50));
  EXPECT_THROW(crypto::obfuscatePassword(underOther, "secret"), plat::Exception);
  EXPECT_THROW(crypto::deobfuscatePassword(underDefault), plat::Exception);

  // Going back to the default makes the first stored form readable again and keeps the changed key
  // out of later tests.
  crypto::passwordObfuscationKey.unset(50, false);
  EXPECT_STREQ("secret", crypto::deobfuscatePassword(underDefault).get());
}
