/*
 * Plays the server's half of the security handshake on byte vectors; the caller does the I/O.
 * State builds up in order: readRequest() and selection() fix the transcript and create the key
 * schedule, then serverKeys(), readClientKeys() and both nonces, in that order of keys before
 * nonces, supply what establish() mixes in. key() then draws keys for one direction at a time,
 * each direction keeping its own level, counters and buffers. Outgoing bytes are framed and cut
 * into records under the keys of that moment, while receive() undoes both layers and lets
 * takeMessage() switch the incoming keys between two messages.
 */
#include "tests/support/Rfb5Peer.h"

#include "tests/support/WireReader.h"

#include <mbedtls/ecdh.h>
#include <mbedtls/gcm.h>
#include <mbedtls/md.h>
#include <mbedtls/rsa.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace zortest {

namespace {

// Has the signature mbedtls expects of a random source, where returning 0 means success. Each byte
// takes one draw from the device and keeps its low 8 bits.
int randomBytes(void*, unsigned char* out, size_t n) {
  static std::random_device device;
  for (size_t i = 0; i < n; i++) out[i] = static_cast<unsigned char>(device());
  return 0;
}

void check(int ret, const char* what) {
  if (ret != 0) throw std::runtime_error(std::string(what) + " failed");
}

// Reads digit pairs up to the terminator; an odd last digit is dropped, so "0a1" gives the single
// byte 0x0a.
Bytes fromHex(const char* hex) {
  Bytes b;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) b.push_back(std::stoi(std::string(hex + i, 2), nullptr, 16));
  return b;
}

// Big-endian, filled with zeros on the left up to length; a number too large for length throws.
// 65537 in 4 bytes becomes 00 01 00 01.
Bytes mpiBytes(const mbedtls_mpi& x, size_t length) {
  Bytes b(length);
  check(mbedtls_mpi_write_binary(&x, b.data(), length), "mpi_write");
  return b;
}

// Little-endian counter: the carry moves to the next byte only when the current one wraps to 0, so
// ff 00 becomes 00 01.
void increment(uint8_t* counter, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (++counter[i] != 0) break;
}

} // namespace

// One direction's record protection: level 0 passes bytes through.
struct Rfb5Peer::Direction {
  Direction() {
    mbedtls_gcm_init(&gcm);
    mbedtls_md_init(&hmac);
    // The last argument, 1, makes mbedtls allocate the HMAC state that the hmac calls in protect()
    // and key() need.
    check(mbedtls_md_setup(&hmac, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1), "md_setup");
  }
  ~Direction() {
    mbedtls_gcm_free(&gcm);
    mbedtls_md_free(&hmac);
  }
  // Has a meaning only for levels 1 and 2; callers test for level 0 first.
  size_t tagLength() const { return level == 1 ? 16 : 20; }
  // header (2 bytes) and payload into a tag; the payload is encrypted or
  // decrypted in place with AES-GCM.
  void protect(bool seal, const uint8_t* header, uint8_t* payload, size_t n, uint8_t* tag) {
    if (level == 1) {
      // The header goes in as additional data: the tag covers it, but it stays readable, since the
      // receiver needs the length before it can decrypt.
      check(mbedtls_gcm_starts(&gcm, seal ? MBEDTLS_GCM_ENCRYPT : MBEDTLS_GCM_DECRYPT, nonce, 12,
                               header, 2), "gcm_starts");
      check(mbedtls_gcm_update(&gcm, n, payload, payload), "gcm_update");
      // When decrypting, this yields the computed tag and compares nothing; receive() compares it
      // with the one on the wire.
      check(mbedtls_gcm_finish(&gcm, tag, 16), "gcm_finish");
      // The nonce is not sent. Both ends step it once per record, so records must be processed in
      // the order they were made.
      increment(nonce, 12);
    } else {
      // Reset keeps the key set by key() and starts a new MAC. At this level seal makes no
      // difference, as the payload is authenticated but left unencrypted.
      mbedtls_md_hmac_reset(&hmac);
      mbedtls_md_hmac_update(&hmac, counter, 16);
      increment(counter, 16);
      mbedtls_md_hmac_update(&hmac, header, 2);
      mbedtls_md_hmac_update(&hmac, payload, n);
      mbedtls_md_hmac_finish(&hmac, tag);
    }
  }
  int level = 0;
  mbedtls_gcm_context gcm;
  mbedtls_md_context_t hmac;
  uint8_t nonce[12] = {};
  uint8_t counter[16] = {};
  Bytes raw;   // received and not yet unprotected
  Bytes plain; // unprotected and not yet a whole message
};

// The mbedtls state and the secrets of one handshake. d and q are the server's X25519 pair, z is
// the shared secret, and in and out are named from the server's side.
struct Rfb5Peer::Impl {
  Impl() {
    mbedtls_rsa_init(&key, MBEDTLS_RSA_PKCS_V21, MBEDTLS_MD_SHA256);
    mbedtls_rsa_init(&clientKey, MBEDTLS_RSA_PKCS_V21, MBEDTLS_MD_SHA256);
    mbedtls_ecp_group_init(&group);
    mbedtls_mpi_init(&d);
    mbedtls_ecp_point_init(&q);
    check(mbedtls_ecp_group_load(&group, MBEDTLS_ECP_DP_CURVE25519), "group_load");
  }
  ~Impl() {
    mbedtls_rsa_free(&key);
    mbedtls_rsa_free(&clientKey);
    mbedtls_ecp_group_free(&group);
    mbedtls_mpi_free(&d);
    mbedtls_ecp_point_free(&q);
  }
  // bits, N, E as V(n) when variable, else F(n).
  Bytes publicForm(const mbedtls_rsa_context& k, bool variable) const {
    size_t n = mbedtls_rsa_get_len(&k);
    WireWriter w;
    w.u32(static_cast<uint32_t>(mbedtls_mpi_bitlen(&k.N))).bytes(mpiBytes(k.N, n));
    if (variable) {
      // An exponent of 65537 needs 3 bytes: the variable form writes the length 3 and then 01 00
      // 01, the fixed form pads it to the modulus length.
      size_t e = mbedtls_mpi_size(&k.E);
      w.u16(static_cast<unsigned>(e)).bytes(mpiBytes(k.E, e));
    } else {
      w.bytes(mpiBytes(k.E, n));
    }
    return w.take();
  }
  // A length byte of 32 and then X in little-endian order, the X25519 encoding. q is filled by
  // serverKeys(), which has to come first.
  Bytes ecPublic() const {
    Bytes b(33);
    b[0] = 32;
    check(mbedtls_mpi_write_binary_le(&q.X, b.data() + 1, 32), "ec public");
    return b;
  }
  mbedtls_rsa_context key;
  mbedtls_rsa_context clientKey;
  mbedtls_ecp_group group;
  mbedtls_mpi d;
  mbedtls_ecp_point q;
  Bytes clientEc, z, clientNonce, serverNonce, transcript;
  Direction in, out;
};

Rfb5Peer::Rfb5Peer(int suite, const char* serverKeyHex) : suite_(suite), impl(new Impl) {
  WireReader r(fromHex(serverKeyHex));
  uint32_t bits = r.u32();
  // Both lengths round up: 2048 bits give n = 256 and h = 128, while 2049 bits give 257 and 129.
  size_t n = (bits + 7) / 8, h = ((bits + 1) / 2 + 7) / 8;
  Bytes N = r.bytes(n), E = r.bytes(n), D = r.bytes(n), P = r.bytes(h), Q = r.bytes(h);
  // The wire order is N, E, D, P, Q, but mbedtls takes N, P, Q, D, E.
  check(mbedtls_rsa_import_raw(&impl->key, N.data(), n, P.data(), h, Q.data(), h, D.data(), n,
                               E.data(), n), "rsa_import");
  check(mbedtls_rsa_complete(&impl->key), "rsa_complete");
  int hash = (suite & 0xff) == 3 ? MBEDTLS_MD_SHA512 : MBEDTLS_MD_SHA256;
  mbedtls_rsa_set_padding(&impl->key, MBEDTLS_RSA_PKCS_V21, hash);
  mbedtls_rsa_set_padding(&impl->clientKey, MBEDTLS_RSA_PKCS_V21, hash);
  serverRandom = Bytes(32);
  randomBytes(nullptr, serverRandom.data(), 32);
}

Rfb5Peer::~Rfb5Peer() {}

// The flags and parameters behind the suite list are kept unparsed, because selection() must
// repeat them byte for byte in the transcript.
void Rfb5Peer::readRequest(const Bytes& body) {
  WireReader r(body);
  clientRandom = r.bytes(32);
  offered.clear();
  int count = r.u16();
  for (int i = 0; i < count; i++) offered.push_back(r.u16());
  flagsAndParams = r.rest();
}

Bytes Rfb5Peer::selection(int chosen) {
  suite_ = chosen;
  // The constructor may have been given another suite, so the OAEP hash is set again on both keys
  // for the chosen one.
  int hash = (chosen & 0xff) == 3 ? MBEDTLS_MD_SHA512 : MBEDTLS_MD_SHA256;
  mbedtls_rsa_set_padding(&impl->key, MBEDTLS_RSA_PKCS_V21, hash);
  mbedtls_rsa_set_padding(&impl->clientKey, MBEDTLS_RSA_PKCS_V21, hash);
  WireWriter t;
  t.u32(5).u32(0).u16(static_cast<unsigned>(offered.size()));
  for (int id : offered) t.u16(static_cast<unsigned>(id));
  t.bytes(flagsAndParams).u32(5).u32(0).u16(static_cast<unsigned>(chosen));
  impl->transcript = t.take();
  // A new key schedule starts here and replaces an earlier one, so the transcript has to be
  // complete by now.
  core_.reset(new CipherCoreServer(suite_, clientRandom, serverRandom, impl->transcript));
  return WireWriter().bytes(serverRandom).u16(static_cast<unsigned>(chosen)).take();
}

// Makes a new X25519 pair on each call. readClientKeys() computes the shared secret from d, so it
// must follow this call.
Bytes Rfb5Peer::serverKeys() {
  check(mbedtls_ecdh_gen_public(&impl->group, &impl->d, &impl->q, randomBytes, nullptr), "ecdh");
  return WireWriter().bytes(impl->ecPublic()).bytes(impl->publicForm(impl->key, true)).take();
}

void Rfb5Peer::readClientKeys(const Bytes& body) {
  WireReader r(body);
  impl->clientEc = r.bytes(33);
  clientKeyBits = static_cast<int>(r.u32());
  size_t n = (static_cast<size_t>(clientKeyBits) + 7) / 8;
  Bytes N = r.bytes(n);
  size_t e = r.u16();
  Bytes E = r.bytes(e);
  // Kept as received, from behind the 33-byte EC key, so that establish() feeds the client's own
  // encoding into the key schedule.
  clientRsaKey = Bytes(body.begin() + 33, body.end());
  // Only N and E are known for the client's key, which is enough to encrypt the server's nonce to
  // it.
  check(mbedtls_rsa_import_raw(&impl->clientKey, N.data(), n, nullptr, 0, nullptr, 0, nullptr, 0,
                               E.data(), e), "client key");
  check(mbedtls_rsa_complete(&impl->clientKey), "client key");

  mbedtls_ecp_point peer;
  mbedtls_ecp_point_init(&peer);
  mbedtls_mpi zz;
  mbedtls_mpi_init(&zz);
  // Skips the length byte in front of the 32 bytes of X. With Z set to 1 below, X alone describes
  // the point.
  check(mbedtls_mpi_read_binary_le(&peer.X, impl->clientEc.data() + 1, 32), "peer x");
  check(mbedtls_mpi_lset(&peer.Z, 1), "peer z");
  check(mbedtls_ecdh_compute_shared(&impl->group, &zz, &peer, &impl->d, randomBytes, nullptr),
        "ecdh shared");
  impl->z = Bytes(32);
  check(mbedtls_mpi_write_binary_le(&zz, impl->z.data(), 32), "z");
  mbedtls_mpi_free(&zz);
  mbedtls_ecp_point_free(&peer);
}

void Rfb5Peer::readClientNonce(const Bytes& body) {
  WireReader r(body);
  Bytes block = r.bytes(r.u16());
  // The ciphertext's size is an upper bound for the plaintext; the buffer is cut to the real
  // length after decryption.
  Bytes plain(block.size());
  size_t length = 0;
  check(mbedtls_rsa_rsaes_oaep_decrypt(&impl->key, randomBytes, nullptr, MBEDTLS_RSA_PRIVATE,
                                       nullptr, 0, &length, block.data(), plain.data(),
                                       plain.size()), "nonce decrypt");
  plain.resize(length);
  impl->clientNonce = plain;
}

Bytes Rfb5Peer::serverNonce(size_t length) {
  // An explicit length replaces the suite's own, and establish() then mixes in a nonce of that
  // length.
  if (!length) length = (suite_ & 0xff) == 3 ? 32 : 16;
  impl->serverNonce = Bytes(length);
  randomBytes(nullptr, impl->serverNonce.data(), length);
  Bytes block(mbedtls_rsa_get_len(&impl->clientKey));
  check(mbedtls_rsa_rsaes_oaep_encrypt(&impl->clientKey, randomBytes, nullptr, MBEDTLS_RSA_PUBLIC,
                                       nullptr, 0, length, impl->serverNonce.data(), block.data()),
        "nonce encrypt");
  return WireWriter().u16(static_cast<unsigned>(block.size())).bytes(block).take();
}

Bytes Rfb5Peer::signature(const std::string& endpoint) {
  WireWriter data;
  data.bytes(clientRandom).bytes(serverRandom).bytes(impl->transcript);
  data.u32(static_cast<uint32_t>(endpoint.size())).bytes(endpoint.data(), endpoint.size());
  uint8_t hash[32];
  check(mbedtls_md(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), data.data().data(), data.size(),
                   hash), "sha256");
  // The PSS padding takes its hash from the key context, so that is set to SHA-256 to match the
  // digest, whichever hash OAEP was using.
  mbedtls_rsa_set_padding(&impl->key, MBEDTLS_RSA_PKCS_V21, MBEDTLS_MD_SHA256);
  Bytes sig(mbedtls_rsa_get_len(&impl->key));
  check(mbedtls_rsa_rsassa_pss_sign_ext(&impl->key, randomBytes, nullptr, MBEDTLS_MD_SHA256, 32,
                                        hash, 32, sig.data()), "pss sign");
  return WireWriter()
    .bytes(impl->publicForm(impl->key, true))
    .u16(static_cast<unsigned>(sig.size()))
    .bytes(sig)
    .take();
}

void Rfb5Peer::establish() {
  if ((suite_ >> 8) == 1) {
    core_->establish({}, impl->publicForm(impl->key, true));
    return;
  }
  WireWriter secret;
  // The client's nonce comes before the server's, and the record below also puts the client's keys
  // first; another order would derive different keys.
  secret.u16(32).bytes(impl->z).bytes(impl->clientNonce).bytes(impl->serverNonce);
  WireWriter record;
  record.bytes(impl->clientEc).bytes(impl->ecPublic()).bytes(clientRsaKey);
  record.bytes(impl->publicForm(impl->key, true));
  core_->establish(secret.take(), record.take());
}

void Rfb5Peer::key(Direction& d, int level, bool outgoing) {
  // Suites with 1 in the high byte stay at level 0 whatever is asked, so their messages remain
  // plain frames even after a key change.
  d.level = (suite_ >> 8) == 1 ? 0 : level;
  if (!d.level) return;
  bool ne = (suite_ & 0xff) == 4;
  size_t keyBytes = d.level == 2 ? 64 : (suite_ & 0xff) == 3 ? 32 : 16;
  // Level 2 takes 64 bytes of MAC key and 16 of counter. Level 1 takes the AES key and a 12-byte
  // nonce, 28 or 44 bytes; suites with 4 in the low byte draw 80 there too and use the first 28.
  Bytes material = core_->keyingMaterial(outgoing, ne || d.level == 2 ? 80 : keyBytes + 12);
  if (d.level == 1) {
    check(mbedtls_gcm_setkey(&d.gcm, MBEDTLS_CIPHER_ID_AES, material.data(),
                             static_cast<unsigned>(keyBytes * 8)), "gcm_setkey");
    memcpy(d.nonce, material.data() + keyBytes, 12);
  } else {
    check(mbedtls_md_hmac_starts(&d.hmac, material.data(), 64), "hmac_starts");
    memcpy(d.counter, material.data() + 64, 16);
  }
}

Bytes Rfb5Peer::frameMessage(int type, const Bytes& body) {
  return frames(WireWriter().u16(static_cast<unsigned>(type)).bytes(body).take());
}

Bytes Rfb5Peer::protect(const Bytes& framed) {
  Direction& d = impl->out;
  if (!d.level) return framed;
  WireWriter w;
  // Records are cut without regard to frame borders: 10000 framed bytes become records of 8192 and
  // 1808, the second with header 07 10. The length leaves out the tag.
  for (size_t at = 0; at < framed.size(); at += 8192) {
    size_t n = std::min<size_t>(8192, framed.size() - at);
    uint8_t header[2] = {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    Bytes payload(framed.begin() + at, framed.begin() + at + n);
    Bytes tag(d.tagLength());
    d.protect(true, header, payload.data(), n, tag.data());
    w.bytes(header, 2).bytes(payload).bytes(tag);
  }
  return w.take();
}

void Rfb5Peer::switchOutgoing() {
  key(impl->out, outLevel = 1, true);
}

Bytes Rfb5Peer::switchKeys() {
  // send() protects with the keys in force at the call, so the key change leaves under the old
  // keys and the digest under the new ones.
  Bytes out = send(22, core_->keyNegotiate(false, true));
  switchOutgoing();
  Bytes digest = send(22, core_->digestMessage());
  out.insert(out.end(), digest.begin(), digest.end());
  return out;
}

// Switches no keys itself: takeMessage() refreshes the schedule when the client's answer arrives,
// and switchKeys() must wait for that.
Bytes Rfb5Peer::renegotiate(const Bytes& cookie) {
  core_->setOwnCookie(cookie);
  return send(22, core_->keyNegotiate(true, false));
}

Bytes Rfb5Peer::levelChange(int level) {
  Bytes out = send(22, core_->levelChange(level));
  // Counted before key() draws new material, the same order takeMessage() follows for the client's
  // level change.
  core_->countOutgoing();
  key(impl->out, outLevel = level, true);
  Bytes digest = send(22, core_->digestMessage());
  out.insert(out.end(), digest.begin(), digest.end());
  return out;
}

void Rfb5Peer::takeMessage(const Bytes& message, std::vector<Message>& out) {
  WireReader r(message);
  Message m{r.u16(), r.rest()};
  out.push_back(m);
  // Each message is reported to the caller first, key changes included. Only type 22 goes on, its
  // first byte choosing: 0 for a key negotiation, 1 for a level change, 2 for a digest.
  if (m.type != 22 || m.body.empty()) return;
  if (m.body[0] == 2) {
    (core_->verifyDigest(m.body) ? goodDigests : badDigests)++;
  } else if (m.body[0] == 0 && m.body.size() >= 3 && m.body[2]) {
    if (m.body[1]) {
      // The answer to the server's renegotiation: both masters move on.
      core_->setPeerCookie(Bytes(m.body.begin() + 3, m.body.end()));
      core_->snapshot();
      core_->refreshOutgoing();
      core_->refreshIncoming();
    }
    core_->snapshot();
    key(impl->in, inLevel = 1, false);
  } else if (m.body[0] == 1 && m.body.size() >= 2) {
    core_->countIncoming();
    // The client's byte sets the level, and 0 returns the direction to plain frames.
    key(impl->in, inLevel = m.body[1], false);
  }
}

// Input may be split anywhere: an unfinished frame, message or record stays buffered for the next
// call.
std::vector<Rfb5Peer::Message> Rfb5Peer::receive(const Bytes& bytes) {
  Direction& d = impl->in;
  std::vector<Message> messages;
  d.raw.insert(d.raw.end(), bytes.begin(), bytes.end());
  Bytes message;
  for (;;) {
    // Whole messages from the plain bytes first; a key change among them
    // turns the bytes behind it into records.
    Bytes& source = d.level ? d.plain : d.raw;
    size_t at = 0;
    bool whole = false;
    message.clear();
    while (at + 2 <= source.size()) {
      // The top bit marks a message's last frame and the low 15 bits give the length: frames
      // headed 00 05 and 80 03 join into one message of 8 bytes.
      unsigned header = source[at] << 8 | source[at + 1];
      size_t n = header & 0x7fff;
      // Nothing has been erased from source yet, so the fragments gathered so far are simply
      // collected again on the next pass.
      if (at + 2 + n > source.size()) break;
      message.insert(message.end(), source.begin() + at + 2, source.begin() + at + 2 + n);
      at += 2 + n;
      if (header & 0x8000) {
        whole = true;
        break;
      }
    }
    if (whole) {
      source.erase(source.begin(), source.begin() + at);
      // After a key change the bytes behind it are records, which the
      // next pass unprotects.
      takeMessage(message, messages);
      continue;
    }
    if (!d.level) break;
    // Unprotect one more record.
    if (d.raw.size() < 2) break;
    size_t n = d.raw[0] << 8 | d.raw[1];
    if (d.raw.size() < 2 + n + d.tagLength()) break;
    Bytes payload(d.raw.begin() + 2, d.raw.begin() + 2 + n);
    Bytes tag(d.tagLength());
    // Also advances the nonce or counter, so it runs only once the whole record is here; a retry
    // on a partial one would lose step with the client.
    d.protect(false, d.raw.data(), payload.data(), n, tag.data());
    if (!std::equal(tag.begin(), tag.end(), d.raw.begin() + 2 + n))
      throw std::runtime_error("client record failed its check");
    recordTags.push_back(d.tagLength());
    d.raw.erase(d.raw.begin(), d.raw.begin() + 2 + n + d.tagLength());
    d.plain.insert(d.plain.end(), payload.begin(), payload.end());
  }
  return messages;
}

} // namespace zortest
