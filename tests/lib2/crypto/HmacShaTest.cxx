/*
 * Checks HMAC with three SHA sizes against published values. Each case runs twice on one object,
 * with reset() in between.
 */
#include "lib1/plat/Hex.h"
#include "lib2/crypto/HmacSha.h"

#include <gtest/gtest.h>

#include <string>

TEST(HmacSha, PublishedTestValues) {
  const std::string longKey = "Test Using Larger Than Block-Size Key - Hash Key First";
  // Keys of 80 and 131 bytes exceed the hash block, 64 bytes or 128 for SHA-512, so HMAC hashes
  // them first. The 20-byte keys are used directly.
  const struct {
    int bits;
    std::string key;
    std::string data;
    const char* hex;
  } cases[] = {
    {256, std::string(20, '\x0b'), "Hi There",
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {256, std::string(131, '\xaa'), longKey,
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {160, std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
    {160, std::string(80, '\xaa'), longKey, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    {512, std::string(131, '\xaa'), longKey,
     "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
     "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
  };
  for (const auto& c : cases) {
    crypto::HmacSha mac(c.bits, c.key.size(), c.key.data());
    // The second round matches only if reset() clears the data but keeps the key.
    for (int round = 0; round < 2; round++) {
      mac.update(c.data.size(), c.data.data());
      // Large enough for SHA-512. mac.length() tells how many bytes count.
      unsigned char out[64];
      mac.finish(out, sizeof(out));
      EXPECT_STREQ(c.hex, plat::binToHex(mac.length(), out).get()) << c.bits << " round " << round;
      mac.reset();
    }
  }
}
