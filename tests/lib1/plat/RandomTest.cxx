/*
 * Tests the system random source and the replaceable, global source behind randomBytes.
 */
#include "lib1/plat/Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
  void fillWithSevens(void* buf, size_t len) { memset(buf, 7, len); }
}

TEST(Random, SystemSourceFillsEveryByte) {
  // A large request exceeds what one getrandom call returns.
  std::vector<unsigned char> big(40 << 20, 0);
  plat::systemRandom(big.data(), big.size());
  size_t zeros = 0;
  // Random data has about 4096 / 256 = 16 zeros here; an unfilled tail would have 4096.
  for (size_t i = big.size() - 4096; i < big.size(); i++) zeros += big[i] == 0;
  EXPECT_LT(zeros, 64u) << "the tail was filled too";

  unsigned char a[32] = {}, b[32] = {};
  plat::randomBytes(a, sizeof(a));
  plat::randomBytes(b, sizeof(b));
  EXPECT_NE(0, memcmp(a, b, sizeof(a)));
}

TEST(Random, InstalledSourceIsUsedUntilRemoved) {
  unsigned char buf[4] = {};
  plat::setRandomSource(fillWithSevens);
  plat::randomBytes(buf, sizeof(buf));
  EXPECT_EQ(7, buf[0] + buf[1] + buf[2] + buf[3] - 21);
  plat::setRandomSource(nullptr);
  unsigned char more[64];
  // Starting from sevens exposes a call that writes nothing: it would leave 64, while random bytes
  // average a quarter of one.
  memset(more, 7, sizeof(more));
  plat::randomBytes(more, sizeof(more));
  int sevens = 0;
  for (unsigned char c : more) sevens += c == 7;
  EXPECT_LT(sevens, 16);
}
