/*
 * Checks SHA digests from 160 to 512 bits against known answers, and the saving of a half-finished
 * digest to a stream. Input goes in through update, the helper finishes the digest as hex, and a
 * state saved by one object is restored into another of the same size, which then has to reach the
 * same result.
 */
#include "lib1/plat/Hex.h"
#include "lib1/rdr/MemInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "lib2/crypto/Sha.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  std::string digest(crypto::Sha& sha) {
    unsigned char out[64];
    sha.finish(out, sizeof(out));
    return plat::binToHex(sha.length(), out).get();
  }

}

TEST(Sha, KnownDigestsOfAbc) {
  const struct {
    int bits;
    const char* hex;
  } cases[] = {
    {160, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {224, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {384, "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
          "8086072ba1e7cc2358baeca134c825a7"},
    {512, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
          "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const auto& c : cases) {
    crypto::Sha sha(c.bits);
    // The stray byte has to be forgotten by reset, or the digest would be that of xabc.
    sha.update(1, "x");
    sha.reset();
    sha.update(3, "abc");
    EXPECT_EQ(c.hex, digest(sha)) << c.bits;
  }
}

TEST(Sha, SavedStateContinuesTheSameDigest) {
  std::string input(150, '\0');
  for (size_t i = 0; i < input.size(); i++) input[i] = static_cast<char>(i * 7);
  const struct {
    int bits;
    int stateSize;
  } cases[] = {{160, 92}, {224, 105}, {256, 105}, {384, 209}, {512, 209}};
  for (const auto& c : cases) {
    crypto::Sha whole(c.bits);
    whole.update(input.size(), input.data());

    crypto::Sha first(c.bits);
    // 70 bytes end inside a block for both SHA block sizes, 6 bytes past a 64-byte block or 70
    // into a 128-byte one, so the state has to carry pending input.
    first.update(70, input.data());
    rdr::MemOutStream saved;
    first.saveState(saved);
    EXPECT_EQ(c.stateSize, saved.length()) << c.bits;

    crypto::Sha resumed(c.bits);
    rdr::MemInStream in(saved.data(), saved.length());
    resumed.restoreState(in);
    resumed.update(input.size() - 70, input.data() + 70);
    EXPECT_EQ(digest(whole), digest(resumed)) << c.bits;
  }
}

TEST(Sha, StateOfAnotherSizeIsRefused) {
  crypto::Sha sha224(224);
  rdr::MemOutStream saved;
  sha224.saveState(saved);
  // In the table above both sizes save 105 bytes, so the length of a state would not tell them
  // apart.
  crypto::Sha sha256(256);
  rdr::MemInStream in(saved.data(), saved.length());
  EXPECT_THROW(sha256.restoreState(in), plat::Exception);
}
