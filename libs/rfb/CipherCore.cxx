/*
 * Keeps the key schedule of one cipher suite for one end of a connection, turning the exchanged
 * secret into masters, traffic keys and digests. setHandshake comes first, then
 * establishSharedSecret, then the first key switch; after that either end may renegotiate or
 * change the level. Each direction has its own master, counter and level, and derive() feeds HKDF
 * from them. Reading a peer's switch sets peerSwitched_, and a matching digest in readSecDigest
 * clears it. For output, the callback's newKeys() stands between the last message under the old
 * keys and the digest under the new.
 */
#include "libs/rfb/CipherCore.h"

#include "lib1/plat/Hex.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/rdr/InStream.h"
#include "lib1/rdr/OutStream.h"
#include "lib2/crypto/Hkdf.h"
#include "lib2/crypto/PublicKeyHash.h"
#include "lib2/crypto/RandomStream.h"
#include "libs/rfb/CipherCoreCallback.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/MsgWriter.h"
#include "libs/rfb/ProtocolError.h"

#include <cstring>

namespace {

  plat::LogWriter vlog("CipherCore");

  const int setKeysNegotiate = 22;
  const int cookieLength = 32;
  const int masterLength = 48;
  const int digestLength = 32;

  plat::MBuf<unsigned char> secretBuffer(int length) {
    return plat::MBuf<unsigned char>(length, true);
  }

  // The old buffer is kept until the joined one is full, so bytes may point into it. Zero lengths
  // skip memcpy, which must not be given a null pointer.
  void append(plat::MBuf<unsigned char>& to, const uint8_t* bytes, size_t length) {
    plat::MBuf<unsigned char> joined(static_cast<int>(to.length() + length), true);
    if (to.length()) memcpy(joined.data(), to.data(), static_cast<size_t>(to.length()));
    if (length) memcpy(joined.data() + to.length(), bytes, length);
    to = std::move(joined);
  }

  // readBytes may return a pointer to the bytes elsewhere instead of filling dest; the copy covers
  // that case.
  void readInto(rdr::InStream& is, uint8_t* dest, size_t length) {
    const uint8_t* src = is.readBytes(dest, length);
    if (src != dest) memcpy(dest, src, length);
  }

}

namespace rfb {

  using namespace cipherCoreLabels;

  // keyNegotiation starts true because the first switch is handled as the end of a negotiation
  // already under way. Both levels start at 1 and both counters at 0.
  CipherCore::CipherCore(int suiteId, bool server, CipherCoreCallback* callback)
    : suite(suiteId), hashBits(cipherSuiteHashBits(suiteId)), isServer(server), cb(callback),
      ownCookie(secretBuffer(cookieLength)), peerCookie(secretBuffer(cookieLength)),
      ownCookieSnapshot(secretBuffer(cookieLength)), initialCookies(true), keyNegotiation(true),
      peerSwitched_(false), inMaster(secretBuffer(masterLength)),
      outMaster(secretBuffer(masterLength)), inLevel(1), outLevel(1), inCounter(0), outCounter(0),
      transcript(0, true), sessionId_(secretBuffer(32)) {}

  CipherCore::~CipherCore() {}

  void CipherCore::setHandshake(size_t ownLength, const uint8_t* own, size_t peerLength,
                                const uint8_t* peer, size_t transcriptLength,
                                const uint8_t* bytes) {
    // The handshake randoms serve as the first cookies, so they must be exactly 32 bytes.
    PLAT_ASSERT(ownLength == cookieLength && peerLength == cookieLength);
    memcpy(ownCookie.data(), own, cookieLength);
    memcpy(peerCookie.data(), peer, cookieLength);
    transcript.clear();
    append(transcript, bytes, transcriptLength);
  }

  // Salt is the label plus an optional big-endian counter, so 258 adds the bytes 0, 0, 1, 2. Info
  // is the client's cookie, the server's cookie, then the tail. Both ends must build identical
  // bytes or their keys will differ.
  void CipherCore::derive(plat::MBuf<unsigned char>& output, size_t length, CipherCoreLabel label,
                          const uint32_t* counter, const plat::MBuf<unsigned char>& ikm,
                          const plat::MBuf<unsigned char>& ownSide,
                          const plat::MBuf<unsigned char>& tail) {
    plat::MBuf<unsigned char> salt(0, true);
    append(salt, reinterpret_cast<const uint8_t*>(label.text), label.length);
    if (counter) {
      const uint8_t count[4] = {static_cast<uint8_t>(*counter >> 24),
                                static_cast<uint8_t>(*counter >> 16),
                                static_cast<uint8_t>(*counter >> 8), static_cast<uint8_t>(*counter)};
      append(salt, count, sizeof(count));
    }
    // Ordered by role and not by own or peer, so that the two ends agree.
    const plat::MBuf<unsigned char>& clientSide = isServer ? peerCookie : ownSide;
    const plat::MBuf<unsigned char>& serverSide = isServer ? ownSide : peerCookie;
    plat::MBuf<unsigned char> info(0, true);
    append(info, clientSide.data(), cookieLength);
    append(info, serverSide.data(), cookieLength);
    append(info, tail.data(), static_cast<size_t>(tail.length()));
    plat::MBuf<unsigned char> result;
    crypto::hkdf(result, hashBits, length, static_cast<size_t>(salt.length()), salt.data(),
                 static_cast<size_t>(ikm.length()), ikm.data(), static_cast<size_t>(info.length()),
                 info.data());
    output = std::move(result);
  }

  void CipherCore::establishSharedSecret(size_t secretLength, const uint8_t* secret,
                                         size_t extraLength, const uint8_t* extra) {
    // The extra bytes join the transcript, so the first digests cover them too.
    append(transcript, extra, extraLength);
    plat::MBuf<unsigned char> shared(secret, static_cast<int>(secretLength), true);
    plat::MBuf<unsigned char> none;
    derive(outMaster, masterLength, masterSecret, nullptr, shared, ownCookie, none);
    // Both directions start from the same master; the labels and cookies keep their derived keys
    // apart, and later refreshes replace each master separately.
    inMaster = outMaster;
    derive(sessionId_, 32, cipherCoreLabels::sessionId, nullptr, outMaster, ownCookie, none);
    vlog.info("Established unauthenticated shared secret, session id = %s",
              plat::binToHex(sessionId_.length(), sessionId_.data()).get());
  }

  void CipherCore::keyingMaterial(plat::MBuf<unsigned char>& output, size_t length,
                                  Direction direction) {
    bool outgoing = direction == out;
    // Names the sender's role: a server's outgoing and a client's incoming keys both use
    // serverKeys.
    CipherCoreLabel label = outgoing == isServer ? serverKeys : clientKeys;
    // Incoming keys use the cookie snapshot, since ownCookie may already be fresh while the peer
    // still sends under the previous one.
    derive(output, length, label, outgoing ? &outCounter : &inCounter,
           outgoing ? outMaster : inMaster, outgoing ? ownCookie : ownCookieSnapshot, sessionId_);
  }

  void CipherCore::computeDigest(uint8_t output[32]) {
    if (initialCookies)
      vlog.debug("Sending key establishment notification - changing outgoing encryption "
                 "(algorithm: %s)", cipherSuiteLevelName(suite, outLevel));
    plat::MBuf<unsigned char> digest;
    // Uses the current outgoing master and counter, so a caller must refresh or count up before
    // asking for the digest.
    derive(digest, digestLength, isServer ? serverDigest : clientDigest, &outCounter, outMaster,
           ownCookie, transcript);
    memcpy(output, digest.data(), digestLength);
  }

  // The body is subtype 0, a cookie flag, a response flag and the optional cookie: 35 bytes with a
  // 32-byte cookie, 3 without. A response is not flushed, as the digest follows it.
  void CipherCore::writeKeyNegotiate(size_t length, const uint8_t* cookie, bool response) {
    MsgWriter* writer = cb->msgWriter();
    writer->startMsg(setKeysNegotiate);
    rdr::OutStream* os = writer->outStream();
    os->writeU8(0);
    os->writeU8(cookie ? 1 : 0);
    os->writeU8(response ? 1 : 0);
    if (cookie) os->writeBytes(cookie, length);
    writer->endMsg(!response);
  }

  void CipherCore::writeDigest(size_t length, const uint8_t* digest, bool flush) {
    MsgWriter* writer = cb->msgWriter();
    writer->startMsg(setKeysNegotiate);
    writer->outStream()->writeU8(2);
    writer->outStream()->writeBytes(digest, length);
    writer->endMsg(flush);
  }

  // The order is fixed: the response leaves under the old keys, newKeys() switches, and the digest
  // is the first message under the new ones. Masters and cookies must be refreshed before the
  // call.
  void CipherCore::sendNewKeys(const uint8_t* cookie) {
    writeKeyNegotiate(cookieLength, cookie, true);
    cb->newKeys();
    uint8_t digest[digestLength];
    computeDigest(digest);
    writeDigest(sizeof(digest), digest, true);
  }

  void CipherCore::changeOutgoingLevel(int level) {
    // Counting past the maximum would wrap to 0 and repeat earlier keys under the same master; a
    // renegotiation resets the counter.
    if (outCounter == UINT32_MAX) throw ProtocolError("re-key needed");
    outCounter++;
    vlog.debug("Sending encryption change notification - changing outgoing encryption "
               "(algorithm: %s)", cipherSuiteLevelName(suite, level));
    outLevel = level;
    MsgWriter* writer = cb->msgWriter();
    writer->startMsg(setKeysNegotiate);
    writer->outStream()->writeU8(1);
    writer->outStream()->writeU8(static_cast<uint8_t>(level));
    // The notice is finished before newKeys(), so the peer can still read it with the old keys.
    // Nothing here is flushed.
    writer->endMsg(false);
    cb->newKeys();
    uint8_t digest[digestLength];
    computeDigest(digest);
    writeDigest(sizeof(digest), digest, false);
  }

  void CipherCore::freshCookie() {
    crypto::RandomStream random;
    crypto::RandomStream::readRandom(random, ownCookie.data(), cookieLength);
  }

  void CipherCore::refreshOutgoing() {
    plat::MBuf<unsigned char> fresh;
    // The new master is chained from the old one and the current cookies. The counter can restart
    // at 0 because the master has changed.
    derive(fresh, masterLength, masterSecret, nullptr, outMaster, ownCookie, sessionId_);
    outMaster = std::move(fresh);
    outCounter = 0;
  }

  void CipherCore::refreshIncoming() {
    plat::MBuf<unsigned char> fresh;
    // Uses the snapshot, so the caller must bring it up to date first.
    derive(fresh, masterLength, masterSecret, nullptr, inMaster, ownCookieSnapshot, sessionId_);
    inMaster = std::move(fresh);
    inCounter = 0;
  }

  void CipherCore::incomingLevelChange(int level) {
    if (initialCookies) throw ProtocolError("cipher not established");
    cb->setLevel(level);
    if (inCounter == UINT32_MAX) throw ProtocolError("re-key needed");
    // Must keep step with the peer's outgoing counter, which rises once per level change, even
    // when the level stays the same and only the keys are renewed.
    inCounter++;
    if (level == inLevel)
      vlog.debug("Received key refresh notification - changing incoming keys");
    else
      vlog.debug("Received encryption change notification - changing incoming encryption "
                 "(algorithm: %s)", cipherSuiteLevelName(suite, level));
    inLevel = level;
  }

  // Returns true for a level change and false for a negotiation message. In a plain renegotiation
  // A sends a cookie as a request, B answers with its cookie and switches, and A answers without a
  // cookie and switches. If both ask at once, each answers the other's request without a cookie.
  bool CipherCore::readSetKeysNegotiate(rdr::InStream& is) {
    int subtype = is.readU8();
    if (subtype == 1) {
      int level = is.readU8();
      incomingLevelChange(level);
      peerSwitched_ = true;
      return true;
    }
    if (subtype != 0) throw ProtocolError("invalid subtype");
    bool hasCookie = is.readU8() != 0;
    bool response = is.readU8() != 0;
    uint8_t cookie[cookieLength];
    if (hasCookie) readInto(is, cookie, sizeof(cookie));
    // Everything is read: acting now never repeats on a short read.
    peerSwitched_ = response;
    // Stored before the branches below, because the refreshes derive from it.
    if (hasCookie) memcpy(peerCookie.data(), cookie, sizeof(cookie));
    // The first message must be a response without a cookie: the handshake randoms already serve
    // as cookies.
    if (initialCookies && (hasCookie || !response))
      throw ProtocolError("bad initial SetKeysNegotiate");

    if (!keyNegotiation && hasCookie && !response) {
      vlog.debug("Received key renegotiation request 1/2");
      freshCookie();
      refreshOutgoing();
      sendNewKeys(ownCookie.data());
    } else if (keyNegotiation && hasCookie && response) {
      vlog.debug("Received key renegotiation response - changing incoming keys");
      // The peer's response means that it now sends under this end's latest cookie, so the
      // snapshot moves before the incoming refresh.
      ownCookieSnapshot = ownCookie;
      refreshOutgoing();
      refreshIncoming();
      sendNewKeys(nullptr);
    } else if (keyNegotiation && hasCookie && !response) {
      vlog.debug("Received key renegotiation request 1/2 [simultaneous request]");
      // Only the outgoing side changes; the incoming side waits for the peer's own response.
      refreshOutgoing();
      sendNewKeys(nullptr);
    } else if (keyNegotiation && !hasCookie && response) {
      ownCookieSnapshot = ownCookie;
      if (initialCookies) {
        vlog.debug("Received key establishment notification - changing incoming encryption "
                   "(algorithm: %s)", cipherSuiteLevelName(suite, inLevel));
      } else {
        vlog.debug("Received key renegotiation request 2/2 - changing incoming keys");
        refreshIncoming();
      }
    } else {
      throw ProtocolError("bad key exchange sequence");
    }
    // A request leaves the negotiation open until the peer's response arrives, and a response
    // closes it.
    keyNegotiation = !response;
    return false;
  }

  void CipherCore::readSecDigest(rdr::InStream& is, size_t identityLength,
                                 const uint8_t* identity) {
    if (is.readU8() != 2) throw ProtocolError("digest message required");
    uint8_t received[digestLength];
    readInto(is, received, sizeof(received));

    plat::MBuf<unsigned char> expected;
    // Mirrors the peer's computeDigest: the opposite label, with this end's incoming counter and
    // master. computeDigest reads the same transcript, which is cleared below, so this end's first
    // digest must be computed before the peer's is read.
    derive(expected, digestLength, isServer ? clientDigest : serverDigest, &inCounter, inMaster,
           ownCookieSnapshot, transcript);
    // Only the first digest of each direction covers the negotiation.
    transcript.clear();
    if (!plat::constTimeEqual(expected.data(), received, digestLength))
      throw ProtocolError("security failure (digest mismatch)");

    cb->unusedNotify(digestLength, received);
    if (initialCookies) {
      const char* peerId = "<anonymous>";
      crypto::PublicKeyHash hash(identityLength, identity);
      if (identityLength) peerId = hash.text();
      vlog.info("Established authentication for shared secret, peer id = %s", peerId);
    }
    // Reached only after a match; a mismatch throws with the switch still pending.
    peerSwitched_ = false;
    initialCookies = false;
  }

  void CipherCore::initiateRenegotiation() {
    // A second request during an open negotiation would replace ownCookie while the peer's answer
    // to the first is still due.
    PLAT_ASSERT(!inKeyNegotiation());
    vlog.debug("Initiating key renegotiation");
    freshCookie();
    keyNegotiation = true;
    writeKeyNegotiate(cookieLength, ownCookie.data(), false);
  }

  void CipherCore::saveState(rdr::OutStream& os) const {
    // The first digest must have been checked. The transcript is empty by then, which is why it is
    // not among the saved fields. The state takes 236 bytes.
    PLAT_ASSERT(!initialCookies);
    for (const plat::MBuf<unsigned char>* b : {&ownCookie, &peerCookie, &ownCookieSnapshot})
      os.writeBytes(b->data(), cookieLength);
    os.writeU8(keyNegotiation ? 1 : 0);
    os.writeU8(peerSwitched_ ? 1 : 0);
    os.writeBytes(inMaster.data(), masterLength);
    os.writeBytes(outMaster.data(), masterLength);
    os.writeU8(static_cast<uint8_t>(inLevel));
    os.writeU8(static_cast<uint8_t>(outLevel));
    os.writeU32(inCounter);
    os.writeU32(outCounter);
    os.writeBytes(sessionId_.data(), 32);
  }

  // Reads the fields in the exact order of saveState. The suite and role are not in the data and
  // must come from the constructor.
  void CipherCore::restoreState(rdr::InStream& is) {
    for (plat::MBuf<unsigned char>* b : {&ownCookie, &peerCookie, &ownCookieSnapshot})
      readInto(is, b->data(), cookieLength);
    keyNegotiation = is.readU8() != 0;
    peerSwitched_ = is.readU8() != 0;
    readInto(is, inMaster.data(), masterLength);
    readInto(is, outMaster.data(), masterLength);
    inLevel = is.readU8();
    outLevel = is.readU8();
    inCounter = is.readU32();
    outCounter = is.readU32();
    readInto(is, sessionId_.data(), 32);
    // Only an established state can be saved, so the restored one skips the first-switch rules.
    initialCookies = false;
  }

}
