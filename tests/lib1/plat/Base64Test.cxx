/*
 * Encodes short byte strings with plat::base64Encode in the standard alphabet with padding and the
 * URL-safe one without.
 */
#include "lib1/plat/Base64.h"

#include <gtest/gtest.h>

#include <string>

TEST(Base64, StandardAndUrlSafe) {
  struct Case { std::string bytes; const char* standard; const char* urlSafe; };
  // The bytes FB FF split into 62, 63 and 60, which reaches both characters that differ between
  // the alphabets.
  const Case cases[] = {
    {"", "", ""}, {"f", "Zg==", "Zg"}, {"fo", "Zm8=", "Zm8"}, {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"}, {"\xFB\xFF", "+/8=", "-_8"},
  };
  for (const Case& c : cases) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
    int n = static_cast<int>(c.bytes.size());
    EXPECT_STREQ(c.standard, plat::base64Encode(n, p, false));
    EXPECT_STREQ(c.urlSafe, plat::base64Encode(n, p, true));
  }
}
