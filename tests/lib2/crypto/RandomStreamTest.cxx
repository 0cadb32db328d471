/*
 * Tests the random generator and the streams that draw from it in blocks of 16 bytes. The
 * generator is compared with mbedtls under a fixed seed, then the streams are checked for
 * buffering, differing output and locking between threads. The last test swaps in a counting block
 * source to show which block each caller receives.
 */
#include "lib1/plat/Random.h"
#include "lib2/crypto/HmacDrbg.h"
#include "lib2/crypto/RandomStream.h"

#include <gtest/gtest.h>
#include <mbedtls/hmac_drbg.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

TEST(HmacDrbg, MatchesAnIndependentImplementation) {
  uint8_t seed[32];
  for (int i = 0; i < 32; i++) seed[i] = static_cast<uint8_t>(i * 13 + 5);

  crypto::HmacDrbg ours;
  ours.instantiate(seed, sizeof(seed));

  mbedtls_hmac_drbg_context ref;
  mbedtls_hmac_drbg_init(&ref);
  // Seeding from a buffer adds no entropy of its own, so both sides produce the same sequence.
  ASSERT_EQ(0, mbedtls_hmac_drbg_seed_buf(&ref, mbedtls_md_info_from_type(MBEDTLS_MD_SHA256),
                                          seed, sizeof(seed)));
  for (int i = 0; i < 3; i++) {
    // HMAC_DRBG updates its state after each request, so both sides must ask for 16 bytes at a
    // time. One request for 48 would differ after the first 32 bytes.
    uint8_t a[16], b[16];
    ours.generate(a);
    ASSERT_EQ(0, mbedtls_hmac_drbg_random(&ref, b, sizeof(b)));
    EXPECT_EQ(0, memcmp(a, b, 16)) << "block " << i;
  }
  mbedtls_hmac_drbg_free(&ref);
}

TEST(RandomStream, RefillsSixteenBytesAtATime) {
  crypto::RandomStream rs;
  EXPECT_EQ(16u, rs.avail());
  for (int i = 0; i < 16; i++) rs.readU8();
  EXPECT_EQ(0u, rs.avail());
  // The 17th byte fetches a new block and leaves 15 of it.
  rs.readU8();
  EXPECT_EQ(15u, rs.avail());

  uint8_t buf[32];
  crypto::RandomStream fresh;
  crypto::RandomStream::readRandom(fresh, buf, sizeof(buf));
  // 32 bytes are two whole blocks, so nothing is left over.
  EXPECT_EQ(0u, fresh.avail());

  try {
    // A single item must fit in the 16-byte buffer, and 17 does not.
    fresh.readBytes(buf, 17);
    FAIL();
  } catch (plat::Exception& e) {
    EXPECT_STREQ("item size too large", e.str());
  }
}

TEST(RandomStream, DrawsDiffer) {
  std::set<uint64_t> seen;
  for (int i = 0; i < 50; i++) {
    crypto::RandomStream rs;
    seen.insert(rs.readU64());
    seen.insert(rs.readU64());
  }
  // Two draws from each of 50 streams. With 64-bit values a chance repeat is negligible.
  EXPECT_EQ(100u, seen.size());
}

TEST(RandomStream, OneHolderAtATime) {
  std::atomic<bool> released{false};
  std::atomic<bool> sawRelease{false};
  std::thread other;
  {
    crypto::RandomStream outer;
    crypto::RandomStream nested;  // the same thread may hold several
    nested.readU32();
    other = std::thread([&] {
      // Waits here until the first thread has destroyed both of its streams.
      crypto::RandomStream rs;
      sawRelease = released.load();
    });
    outer.readU32();
    // Set while the streams are still held, so a thread that really had to wait must see true.
    released = true;
  }
  // Joining inside the block above would deadlock: the other thread waits for the streams, which
  // are freed only at the closing brace.
  other.join();
  EXPECT_TRUE(sawRelease.load());
}

TEST(RandomStream, MbedtlsAdapter) {
  unsigned char a[40] = {}, b[40] = {}, zero[40] = {};
  EXPECT_EQ(0, crypto::mbedtlsRandom(nullptr, a, sizeof(a)));
  EXPECT_NE(0, memcmp(a, zero, sizeof(a)));
  crypto::RandomStream rs;
  // The context may be null or point to a stream the caller already holds. 40 bytes need more than
  // two blocks.
  EXPECT_EQ(0, crypto::mbedtlsRandom(&rs, b, sizeof(b)));
  EXPECT_NE(0, memcmp(a, b, sizeof(b)));
}

TEST(RandomStream, PlatformRandomBytesComeFromTheGenerator) {
  std::atomic<bool> released{false};
  std::atomic<bool> sawRelease{false};
  std::thread other;
  {
    crypto::RandomStream held;
    other = std::thread([&] {
      uint64_t v;
      // No stream appears here, yet the call must wait like one, which shows that it draws from
      // the same guarded generator.
      plat::randomBytes(&v, sizeof(v));
      sawRelease = released.load();
    });
    released = true;
  }
  other.join();
  EXPECT_TRUE(sawRelease.load());
}

namespace {
  uint8_t blockCount = 0;
  void countingBlocks(uint8_t out[16]) {
    memset(out, 0, 16);
    // Numbers the blocks from 1 in their first byte, so a buffer shows which block filled it.
    out[0] = ++blockCount;
  }
}

TEST(RandomStream, InstalledBlockSourceFeedsEveryStreamUntilRemoved) {
  crypto::setBlockSource(countingBlocks);
  uint8_t buf[40];
  {
    crypto::RandomStream rs;
    crypto::RandomStream::readRandom(rs, buf, sizeof(buf));
  }
  unsigned char viaMbedtls[16];
  EXPECT_EQ(0, crypto::mbedtlsRandom(nullptr, viaMbedtls, sizeof(viaMbedtls)));
  // The source serves the whole process, so it has to be removed before later tests want random
  // bytes.
  crypto::setBlockSource(nullptr);
  EXPECT_EQ(1, buf[0]);
  EXPECT_EQ(2, buf[16]);
  // The 40 bytes use blocks 1 and 2 and half of 3. The unused half is dropped with the stream, so
  // the next caller starts at block 4.
  EXPECT_EQ(3, buf[32]);
  EXPECT_EQ(4, viaMbedtls[0]);
  uint8_t after[16];
  {
    crypto::RandomStream rs;
    crypto::RandomStream::readRandom(rs, after, sizeof(after));
  }
  EXPECT_EQ(4, blockCount) << "the generator serves again once the source is removed";
}
