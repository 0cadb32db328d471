/*
 * Checks the dashed hex text of a SHA-1 key hash, and that set() replaces the earlier one.
 */
#include "lib2/crypto/PublicKeyHash.h"

#include <gtest/gtest.h>

TEST(PublicKeyHash, TextIsTheFirstEightDigestBytes) {
  crypto::PublicKeyHash hash(3, "abc");
  EXPECT_STREQ("a9-99-3e-36-47-06-81-6a", hash.text());
  EXPECT_EQ(20, hash.digest().length());
  hash.set(0, "");
  EXPECT_STREQ("da-39-a3-ee-5e-6b-4b-0d", hash.text());
}
