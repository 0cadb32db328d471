/*
 * Tests the EAX cipher mode from the bottom up: the single AES block, whole messages against
 * published vectors, and the three inner MACs against mbedtls. The calls follow one order: initKey
 * once, then for each message initMessage, the header, the text and computeTag. encrypt and
 * decrypt work in place, so the buffer passed in holds the result afterwards. Most data is cut
 * into pieces, because the outcome must not depend on how the caller splits it.
 */
#include "lib1/plat/Hex.h"
#include "lib1/plat/MBuf.h"
#include "lib2/crypto/EaxContext.h"

#include <gtest/gtest.h>
#include <mbedtls/cmac.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes hex(const char* text) {
  plat::MBuf<unsigned char> buf;
  EXPECT_TRUE(plat::hexToBin(text, buf)) << text;
  return Bytes(buf.data(), buf.data() + buf.length());
}

std::string hexOf(const uint8_t* data, size_t length) {
  return plat::binToHex(static_cast<int>(length), data).get();
}

// Feeds data in pieces of the given size, so that block boundaries fall
// inside calls.
template <typename Op> void inPieces(Bytes& data, size_t piece, Op op) {
  // The last piece may be shorter: 17 bytes in pieces of 7 give 7, 7 and 3. Empty data leads to no
  // call at all, so an empty message never reaches encrypt.
  for (size_t at = 0; at < data.size(); at += piece)
    op(data.data() + at, std::min(piece, data.size() - at));
}

}

TEST(EaxContext, AesEncryptBlockGivesTheFips197Examples) {
  const Bytes plain = hex("00112233445566778899aabbccddeeff");
  uint8_t out[16];
  // The temporary key buffer lives until the end of this statement, so its pointer is good for the
  // call but not after it.
  crypto::aesEncryptBlock(hex("000102030405060708090a0b0c0d0e0f").data(), 16, plain.data(), out);
  EXPECT_EQ("69c4e0d86a7b0430d8cdb78070b4c55a", hexOf(out, 16));
  crypto::aesEncryptBlock(hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f").data(),
                          32, plain.data(), out);
  EXPECT_EQ("8ea2b7ca516745bfeafc49904b496089", hexOf(out, 16));
}

// The test vectors published with the EAX mode: key, nonce, header,
// message, then cipher text followed by the tag.
TEST(EaxContext, MatchesThePublishedTestVectors) {
  // The result is as long as the message plus 16 tag bytes. In the first vector the message is
  // empty, so the result is the tag alone.
  const struct { const char *key, *nonce, *header, *message, *result; } vectors[] = {
    {"233952DEE4D5ED5F9B9C6D6FF80FF478", "62EC67F9C3A4A407FCB2A8C49031A8B3", "6BFB914FD07EAE6B", "",
     "E037830E8389F27B025A2D6527E79D01"},
    {"91945D3F4DCBEE0BF45EF52255F095A4", "BECAF043B0A23D843194BA972C66DEBD", "FA3BFD4806EB53FA",
     "F7FB", "19DD5C4C9331049D0BDAB0277408F67967E5"},
    {"01F74AD64077F2E704C0F60ADA3DD523", "70C3DB4F0D26368400A10ED05D2BFF5E", "234A3463C1264AC6",
     "1A47CB4933", "D851D5BAE03A59F238A23E39199DC9266626C40F80"},
    {"D07CF6CBB7F313BDDE66B727AFD3C5E8", "8408DFFF3C1A2B1292DC199E46B7D617", "33CCE2EABFF5A79D",
     "481C9E39B1", "632A9D131AD4C168A4225D8E1FF755939974A7BEDE"},
    {"35B6D0580005BBC12B0587124557D2C2", "FDB6B06676EEDC5C61D74276E1F8E816", "AEB96EAEBE2970E9",
     "40D0C07DA5E4", "071DFE16C675CB0677E536F73AFE6A14B74EE49844DD"},
    {"BD8E6E11475E60B268784C38C62FEB22", "6EAC5C93072D8E8513F750935E46DA1B", "D4482D1CA78DCE0F",
     "4DE3B35C3FC039245BD1FB7D", "835BB4F15D743E350E728414ABB8644FD6CCB86947C5E10590210A4F"},
    {"7C77D6E813BED5AC98BAA417477A2E7D", "1A8C98DCD73D38393B2BF1569DEEFC19", "65D2017990D62528",
     "8B0A79306C9CE7ED99DAE4F87F8DD61636",
     "02083E3979DA014812F59F11D52630DA30137327D10649B0AA6E1C181DB617D7F2"},
  };
  for (const auto& v : vectors) {
    // Single bytes, pieces of 7 that straddle the 16-byte block edge, and 64, which passes every
    // header and message here in one call.
    for (size_t piece : {1u, 7u, 64u}) {
      crypto::EaxContext ctx;
      Bytes key = hex(v.key), nonce = hex(v.nonce), header = hex(v.header), text = hex(v.message);
      ctx.initKey(key.data(), key.size());
      ctx.initMessage(nonce.data(), nonce.size());
      inPieces(header, piece, [&](uint8_t* d, size_t n) { ctx.authHeader(d, n); });
      inPieces(text, piece, [&](uint8_t* d, size_t n) { ctx.encrypt(d, n); });
      // Makes room for the tag behind the cipher text. Resizing may move the buffer, so data() is
      // asked for again.
      text.resize(text.size() + 16);
      ctx.computeTag(text.data() + text.size() - 16, 16);
      EXPECT_EQ(hex(v.result), text) << v.key << " in pieces of " << piece;

      // Decryption restores the message and gives the same tag.
      Bytes cipher(text.begin(), text.end() - 16);
      // The same key serves a second message: initMessage alone starts it afresh, with the same
      // nonce so that decryption matches.
      ctx.initMessage(nonce.data(), nonce.size());
      header = hex(v.header);
      inPieces(header, piece, [&](uint8_t* d, size_t n) { ctx.authHeader(d, n); });
      inPieces(cipher, piece, [&](uint8_t* d, size_t n) { ctx.decrypt(d, n); });
      EXPECT_EQ(hex(v.message), cipher);
      uint8_t tag[16];
      ctx.computeTag(tag, 16);
      EXPECT_EQ(0, memcmp(tag, text.data() + text.size() - 16, 16));
      ctx.end();
    }
  }
}

// OMAC with tweak t is CMAC over the block [t] followed by the data.
TEST(EaxContext, ItsMacsAreTheLibraryCmacOverTheTweakBlock) {
  auto cmac = [](const Bytes& key, uint8_t tweak, const Bytes& data) {
    // The tweak block is 15 zero bytes followed by the tweak, so for the header it ends in 01.
    Bytes input(16, 0);
    input[15] = tweak;
    input.insert(input.end(), data.begin(), data.end());
    Bytes out(16);
    const mbedtls_cipher_info_t* info = mbedtls_cipher_info_from_type(
      key.size() == 16 ? MBEDTLS_CIPHER_AES_128_ECB : MBEDTLS_CIPHER_AES_256_ECB);
    EXPECT_EQ(0, mbedtls_cipher_cmac(info, key.data(), key.size() * 8, input.data(), input.size(),
                                     out.data()));
    return out;
  };
  // The seeds keep key, nonce, header and text different, so a MAC taken over the wrong input
  // cannot match.
  auto filled = [](size_t n, int seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i * 31 + seed);
    return b;
  };
  for (size_t keyLength : {16u, 32u}) {
    // With length 0 the header MAC covers the tweak block alone. 15, 16 and 17 lie around a block
    // edge, and the text, five bytes longer, ends at other places in its blocks.
    for (size_t length : {0u, 2u, 15u, 16u, 17u, 32u, 100u}) {
      Bytes key = filled(keyLength, 1), nonce = filled(16, 2), header = filled(length, 3),
            text = filled(length + 5, 4);
      crypto::EaxContext ctx;
      ctx.initKey(key.data(), key.size());
      ctx.initMessage(nonce.data(), nonce.size());
      ctx.authHeader(header.data(), header.size());
      // From here on text holds cipher text, and that is what the third MAC below covers.
      ctx.encrypt(text.data(), text.size());
      uint8_t tag[16];
      ctx.computeTag(tag, 16);
      // EAX combines the three MACs into the tag by XOR, so a wrong tag does not tell which one
      // failed. Comparing each alone does, with tweak 0 for the nonce, 1 for the header and 2 for
      // the cipher text.
      EXPECT_EQ(cmac(key, 0, nonce), Bytes(ctx.nonceMac, ctx.nonceMac + 16)) << length;
      EXPECT_EQ(cmac(key, 1, header), Bytes(ctx.headerMac, ctx.headerMac + 16)) << length;
      EXPECT_EQ(cmac(key, 2, text), Bytes(ctx.textMac, ctx.textMac + 16)) << length;
      ctx.end();
    }
  }
}
