/*
 * Compares HKDF output with published SHA-256 values, then checks that shorter requests return the
 * start of longer ones. All calls go through one helper that returns the output as hex.
 */
#include "lib1/plat/Hex.h"
#include "lib1/plat/MBuf.h"
#include "lib2/crypto/Hkdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both ends are included: 0x00 to 0x0c gives 13 bytes.
std::vector<uint8_t> range(int from, int to) {
  std::vector<uint8_t> v;
  for (int i = from; i <= to; i++) v.push_back(static_cast<uint8_t>(i));
  return v;
}

std::string hkdfHex(const std::vector<uint8_t>& ikm, const std::vector<uint8_t>& salt,
                    const std::vector<uint8_t>& info, size_t length) {
  plat::MBuf<unsigned char> out;
  // Each length comes before its pointer. An empty vector may hand over a null pointer, always
  // with length 0.
  crypto::hkdf(out, 256, length, salt.size(), salt.data(), ikm.size(), ikm.data(), info.size(),
               info.data());
  EXPECT_TRUE(out.wipe());
  EXPECT_EQ(static_cast<int>(length), out.length());
  return plat::binToHex(out.length(), out.data()).get();
}

}

TEST(Hkdf, PublishedSha256Values) {
  const std::vector<uint8_t> ikm(22, 0x0b);
  const std::string basic =
    "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865";
  // SHA-256 yields 32 bytes a block, so 42 bytes take one block and 10 bytes of a second, and the
  // 82 below take three.
  EXPECT_EQ(basic, hkdfHex(ikm, range(0x00, 0x0c), range(0xf0, 0xf9), 42));
  EXPECT_EQ(
    "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c6"
    "5e590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87",
    hkdfHex(range(0x00, 0x4f), range(0x60, 0xaf), range(0xb0, 0xff), 82));
  EXPECT_EQ("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8",
            hkdfHex(ikm, {}, {}, 42));

  // Shorter outputs are prefixes: one block for 32 bytes, cut below it.
  for (size_t length : {1u, 31u, 32u, 33u})
    EXPECT_EQ(basic.substr(0, 2 * length), hkdfHex(ikm, range(0x00, 0x0c), range(0xf0, 0xf9), length));
}
