/*
 * Plays the server's half of an RSA key exchange and of the AES-EAX records behind it, over two
 * callbacks that read and write raw bytes. exchange() or exchangeS3() has to run first, since they
 * key in_ and out_; after that read() opens client records into pending_ and seal() closes our
 * own. rekey() runs inside that record stream and swaps both keys. What the client does wrong ends
 * in fail() and a false return, while a failing mbedtls step of our own throws through check().
 */
#include "tests/support/Ra2Server.h"

#include "tests/support/RsaTestKeys.h"
#include "tests/support/WireReader.h"

#include <mbedtls/aes.h>
#include <mbedtls/cmac.h>
#include <mbedtls/md.h>
#include <mbedtls/rsa.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace zortest {

namespace {

Bytes fromHexText(const char* text)
{
  Bytes out;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(text + i, 2), nullptr, 16)));
  return out;
}

void check(int ret, const char* what)
{
  if (ret != 0)
    throw std::runtime_error(std::string("mbedtls ") + what + " failed: " + std::to_string(ret));
}

// OMAC with the tweak t in front, as EAX defines it.
void omac(const Bytes& key, uint8_t t, const uint8_t* data, size_t n, uint8_t out[16])
{
  const mbedtls_cipher_info_t* info = mbedtls_cipher_info_from_type(
    key.size() == 16 ? MBEDTLS_CIPHER_AES_128_ECB : MBEDTLS_CIPHER_AES_256_ECB);
  mbedtls_cipher_context_t ctx;
  mbedtls_cipher_init(&ctx);
  // The tweak fills a block of its own, fifteen zero bytes and then t, which keeps the MACs of
  // nonce (0), header (1) and ciphertext (2) apart under one key.
  uint8_t block[16] = {};
  block[15] = t;
  int ret = mbedtls_cipher_setup(&ctx, info);
  if (ret == 0) ret = mbedtls_cipher_cmac_starts(&ctx, key.data(), key.size() * 8);
  if (ret == 0) ret = mbedtls_cipher_cmac_update(&ctx, block, 16);
  if (ret == 0 && n) ret = mbedtls_cipher_cmac_update(&ctx, data, n);
  if (ret == 0) ret = mbedtls_cipher_cmac_finish(&ctx, out);
  mbedtls_cipher_free(&ctx);
  check(ret, "cmac");
}

} // namespace

int testRandom(void*, unsigned char* out, size_t n)
{
  static std::random_device device;
  for (size_t i = 0; i < n; i++)
    out[i] = static_cast<unsigned char>(device());
  return 0;
}

void EaxRecords::setKey(const Bytes& key)
{
  key_ = key;
  memset(counter_, 0, sizeof(counter_));
}

// The tag is the XOR of three OMACs, over the count, the header and the ciphertext, while CTR
// mode, with the first OMAC as its start value, converts data in place.
void EaxRecords::eax(const uint8_t header[2], Bytes& data, bool encrypt, uint8_t tag[16])
{
  uint8_t n[16], h[16], c[16];
  omac(key_, 0, counter_, 16, n);
  // The count goes up after its OMAC is taken, so the first record after setKey() uses 0. A carry
  // moves on only when a byte wraps: ff 00 becomes 00 01.
  for (uint8_t& b : counter_)
    if (++b != 0)
      break;
  omac(key_, 1, header, 2, h);
  // The MAC covers ciphertext, so it has to be taken before CTR overwrites data when decrypting,
  // and after it when encrypting.
  if (!encrypt)
    omac(key_, 2, data.data(), data.size(), c);
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  uint8_t iv[16], stream[16] = {};
  // CTR advances its counter block, and n is still needed for the tag.
  memcpy(iv, n, 16);
  size_t off = 0;
  int ret = mbedtls_aes_setkey_enc(&aes, key_.data(), static_cast<unsigned>(key_.size() * 8));
  if (ret == 0 && !data.empty())
    ret = mbedtls_aes_crypt_ctr(&aes, data.size(), &off, iv, stream, data.data(), data.data());
  mbedtls_aes_free(&aes);
  check(ret, "aes ctr");
  if (encrypt)
    omac(key_, 2, data.data(), data.size(), c);
  for (int i = 0; i < 16; i++)
    tag[i] = n[i] ^ h[i] ^ c[i];
}

// 5000 bytes become records of 4096 (header 10 00) and 904 (header 03 88), 5036 bytes in all with
// 18 more for each record. Empty input gives no record and leaves the count alone.
Bytes EaxRecords::seal(const Bytes& plain)
{
  Bytes out;
  for (size_t at = 0; at < plain.size(); at += 4096) {
    size_t len = std::min<size_t>(4096, plain.size() - at);
    uint8_t header[2] = {static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
    Bytes body(plain.begin() + static_cast<long>(at), plain.begin() + static_cast<long>(at + len));
    uint8_t tag[16];
    eax(header, body, true, tag);
    out.insert(out.end(), header, header + 2);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), tag, tag + 16);
  }
  return out;
}

// body is decrypted and the count moves on even when the tag does not match, so a caller must drop
// body on false.
bool EaxRecords::open(const uint8_t header[2], Bytes& body, const uint8_t tag[16])
{
  uint8_t expected[16];
  eax(header, body, false, expected);
  return memcmp(expected, tag, 16) == 0;
}

// Holding the mbedtls contexts here keeps that library out of the header. Both are initialised
// before any import, so the destructor can free them even when the import in Ra2Server's
// constructor throws.
struct Ra2Server::Keys {
  Keys()
  {
    mbedtls_rsa_init(&own, MBEDTLS_RSA_PKCS_V15, 0);
    mbedtls_rsa_init(&client, MBEDTLS_RSA_PKCS_V15, 0);
  }
  ~Keys()
  {
    mbedtls_rsa_free(&own);
    mbedtls_rsa_free(&client);
  }
  mbedtls_rsa_context own;
  mbedtls_rsa_context client;
  Bytes ownWire;
  Bytes clientWire;
};

Ra2Server::Ra2Server(int type, Read read, Write write, bool badNonce)
  : keys_(new Keys), readRaw_(std::move(read)), write_(std::move(write)), badNonce_(badNonce),
    keySize_(type >= 129 ? 32 : 16)
{
  // The private wire form: bits, N, E, D (n bytes each), P, Q (n / 2).
  Bytes key = fromHexText(rsaTestKey1024);
  size_t n = 128, h = 64;
  // Past the four bytes of the bit count, N is at 0, E at 128, D at 256, P at 384 and Q at 448.
  const uint8_t* p = key.data() + 4;
  check(mbedtls_rsa_import_raw(&keys_->own, p, n, p + 3 * n, h, p + 3 * n + h, h, p + 2 * n, n,
                               p + n, n),
        "rsa import");
  check(mbedtls_rsa_complete(&keys_->own), "rsa complete");
  keys_->ownWire.assign(key.begin(), key.begin() + static_cast<long>(4 + 2 * n));
}

Ra2Server::~Ra2Server() = default;

bool Ra2Server::fail(const std::string& text)
{
  error_ = text;
  return false;
}

Bytes Ra2Server::hash(const Bytes& a, const Bytes& b) const
{
  const mbedtls_md_info_t* info =
    mbedtls_md_info_from_type(keySize_ == 16 ? MBEDTLS_MD_SHA1 : MBEDTLS_MD_SHA256);
  Bytes joined(a);
  joined.insert(joined.end(), b.begin(), b.end());
  Bytes out(mbedtls_md_get_size(info));
  check(mbedtls_md(info, joined.data(), joined.size(), out.data()), "md");
  return out;
}

void Ra2Server::setKeys(const Bytes& clientNonce, const Bytes& serverNonce)
{
  // The client reads with H(client nonce, server nonce).
  Bytes outKey = hash(clientNonce, serverNonce);
  Bytes inKey = hash(serverNonce, clientNonce);
  out_.setKey(Bytes(outKey.begin(), outKey.begin() + static_cast<long>(keySize_)));
  in_.setKey(Bytes(inKey.begin(), inKey.begin() + static_cast<long>(keySize_)));
}

bool Ra2Server::exchange()
{
  write_(keys_->ownWire);

  uint8_t head[4];
  if (!readRaw_(head, 4))
    return fail("client went before its key");
  uint32_t bits = WireReader(head, 4).u32();
  if (bits < 512 || bits > 8192)
    return fail("client key of " + std::to_string(bits) + " bits");
  size_t n = (bits + 7) / 8;
  Bytes ne(2 * n);
  if (!readRaw_(ne.data(), ne.size()))
    return fail("client went in its key");
  if (mbedtls_rsa_import_raw(&keys_->client, ne.data(), n, nullptr, 0, nullptr, 0, nullptr, 0,
                             ne.data() + n, n) != 0 ||
      mbedtls_rsa_complete(&keys_->client) != 0)
    return fail("client key unusable");
  keys_->clientWire.assign(head, head + 4);
  keys_->clientWire.insert(keys_->clientWire.end(), ne.begin(), ne.end());

  Bytes clientNonce;
  if (!readBlock("nonce", clientNonce))
    return false;
  if (clientNonce.size() != keySize_)
    return fail("client nonce of " + std::to_string(clientNonce.size()) + " bytes");

  Bytes serverNonce(keySize_);
  testRandom(nullptr, serverNonce.data(), serverNonce.size());
  Bytes sealed(keys_->client.len);
  if (badNonce_)
    testRandom(nullptr, sealed.data(), sealed.size());
  else
    check(mbedtls_rsa_pkcs1_encrypt(&keys_->client, testRandom, nullptr, MBEDTLS_RSA_PUBLIC,
                                    keySize_, serverNonce.data(), sealed.data()),
          "rsa encrypt");
  if (badNonce_) // keeps the block below the modulus
    sealed[0] = 0;
  write_(WireWriter().u16(static_cast<unsigned>(sealed.size())).bytes(sealed).take());
  // The digests below already travel as records, so both directions need their keys now.
  setKeys(clientNonce, serverNonce);

  // Message 6 goes out whatever came: a client with other keys is to
  // find the mismatch itself.
  Bytes expected = hash(keys_->clientWire, keys_->ownWire);
  Bytes digest(expected.size());
  bool read = this->read(digest.data(), digest.size());
  write_(seal(hash(keys_->ownWire, keys_->clientWire)));
  // read() leaves a reason only when a tag fails, so an empty error_ means that the connection
  // ended.
  if (!read)
    return fail(error_.empty() ? "client went before its digest" : error_);
  if (digest != expected)
    return fail("client digest does not match");
  return true;
}

// The block has to be as long as our modulus, 128 bytes. plain is first given that size as room
// for the decryption and then cut to what came out.
bool Ra2Server::readBlock(const char* what, Bytes& plain)
{
  uint8_t lengthBytes[2];
  if (!readRaw_(lengthBytes, 2))
    return fail(std::string("client went before its ") + what);
  size_t blockLength = WireReader(lengthBytes, 2).u16();
  if (blockLength != keys_->own.len)
    return fail(std::string("client ") + what + " block of " + std::to_string(blockLength) +
                " bytes");
  Bytes block(blockLength);
  plain.resize(blockLength);
  if (!readRaw_(block.data(), block.size()))
    return fail(std::string("client went in its ") + what);
  size_t plainLength = 0;
  if (mbedtls_rsa_pkcs1_decrypt(&keys_->own, testRandom, nullptr, MBEDTLS_RSA_PRIVATE,
                                &plainLength, block.data(), plain.data(), plain.size()) != 0)
    return fail(std::string("client ") + what + " does not decrypt");
  plain.resize(plainLength);
  return true;
}

Bytes Ra2Server::sha1(std::initializer_list<const Bytes*> parts)
{
  Bytes joined;
  for (const Bytes* p : parts)
    joined.insert(joined.end(), p->begin(), p->end());
  Bytes out(20);
  check(mbedtls_md(mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), joined.data(), joined.size(),
                   out.data()),
        "md");
  return out;
}

bool Ra2Server::exchangeS3(const Bytes& id, const Bytes& secret, uint8_t status, bool badProof,
                           bool& matched)
{
  Bytes challenge(20);
  testRandom(nullptr, challenge.data(), challenge.size());
  write_(WireWriter(keys_->ownWire).bytes(challenge).take());

  Bytes plain;
  if (!readBlock("response", plain))
    return false;
  // One length byte, the id, 20 random bytes and a 20-byte proof: an id of 5 bytes makes 46. The
  // length is compared before the slices below rely on it.
  if (plain.empty() || plain.size() != 1u + plain[0] + 40)
    return fail("client response of " + std::to_string(plain.size()) + " bytes");
  Bytes gotId(plain.begin() + 1, plain.begin() + 1 + plain[0]);
  Bytes clientRandom(plain.begin() + 1 + plain[0], plain.end() - 20);
  Bytes proof(plain.end() - 20, plain.end());
  // A mismatch is only reported to the caller; the status sent is the caller's choice and does not
  // depend on it.
  matched = gotId == id && proof == sha1({&challenge, &secret});

  Bytes ownProof = sha1({&clientRandom, &secret});
  if (badProof)
    ownProof[0] ^= 1;
  write_(WireWriter().u8(status).bytes(ownProof).take());
  if (status != 0)
    return fail("session refused");
  // Read raw, because this byte comes before the records have keys.
  uint8_t goAhead;
  if (!readRaw_(&goAhead, 1))
    return fail("client went before its go-ahead");
  if (goAhead != 0)
    return fail("client refused the server");
  // The two random values trade places between the directions, which gives each its own key; 16 of
  // the 20 bytes are used.
  Bytes outKey = sha1({&challenge, &secret, &clientRandom});
  Bytes inKey = sha1({&clientRandom, &secret, &challenge});
  out_.setKey(Bytes(outKey.begin(), outKey.begin() + 16));
  in_.setKey(Bytes(inKey.begin(), inKey.begin() + 16));
  return true;
}

// The client's nonce and ours both travel under the old keys, so setKeys() has to wait until our
// record is sealed.
bool Ra2Server::rekey(const Bytes& trailing)
{
  Bytes clientNonce(keySize_), serverNonce(keySize_);
  if (!read(clientNonce.data(), clientNonce.size()))
    return fail("client went before its new nonce");
  testRandom(nullptr, serverNonce.data(), serverNonce.size());
  Bytes record = serverNonce;
  record.insert(record.end(), trailing.begin(), trailing.end());
  write_(seal(record));
  // Payload behind the nonce was sealed under the old keys and would otherwise be handed out as if
  // it came after the change.
  if (!pending_.empty())
    return fail("client data after its new nonce");
  setKeys(clientNonce, serverNonce);
  return true;
}

// Record borders do not show to the caller: with a record of 100 bytes, a read of 30 leaves 70
// pending for the next call. A record that fails its tag adds nothing.
bool Ra2Server::read(void* buf, size_t n)
{
  while (pending_.size() < n) {
    uint8_t header[2], tag[16];
    if (!readRaw_(header, 2))
      return false;
    Bytes body(static_cast<size_t>(header[0] << 8 | header[1]));
    if (!readRaw_(body.data(), body.size()) || !readRaw_(tag, 16))
      return false;
    if (!in_.open(header, body, tag))
      return fail("client record does not verify");
    pending_.insert(pending_.end(), body.begin(), body.end());
  }
  memcpy(buf, pending_.data(), n);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
  return true;
}

} // namespace zortest
