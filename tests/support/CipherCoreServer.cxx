/*
 * Computes the server's keys, digests and handshake messages with HKDF, for tests to hold against
 * a client. establish comes first, since it makes the master secret and session id that the later
 * derivations start from. Each direction has its own master secret, counter and transcript, so one
 * can be refreshed without the other. Messages are returned or taken as bytes that begin with
 * their type: 0, 1 or 2.
 */
#include "tests/support/CipherCoreServer.h"

#include "libs/rfb/CipherCoreLabels.h"

#include <mbedtls/hkdf.h>
#include <mbedtls/md.h>

#include <stdexcept>

namespace zortest {

using namespace rfb::cipherCoreLabels;

// Only the low byte of suite matters: 3 selects SHA-512, other values SHA-256. ownSnapshot starts
// equal to ownCookie and takes its place in the incoming direction's derivations.
CipherCoreServer::CipherCoreServer(int suite, const Bytes& clientRandom, const Bytes& serverRandom,
                                   const Bytes& transcript)
  : ownCookie(serverRandom), peerCookie(clientRandom), hashBits((suite & 0xff) == 3 ? 512 : 256),
    ownSnapshot(serverRandom), outTranscript(transcript), inTranscript(transcript) {}

// The label, with the counter after it if there is one, is the HKDF salt; the cookies and tail
// form the info. A null counter differs from a counter of 0, which still adds its four bytes to
// the salt.
Bytes CipherCoreServer::derive(size_t length, const char* label, size_t labelLength,
                               const uint32_t* counter, const Bytes& ikm, const Bytes& serverSide,
                               const Bytes& tail) const {
  WireWriter salt;
  salt.bytes(label, labelLength);
  if (counter) salt.u32(*counter);
  // The client's cookie always comes first.
  WireWriter info;
  info.bytes(peerCookie).bytes(serverSide).bytes(tail);
  Bytes out(length);
  const mbedtls_md_info_t* md =
    mbedtls_md_info_from_type(hashBits == 512 ? MBEDTLS_MD_SHA512 : MBEDTLS_MD_SHA256);
  if (mbedtls_hkdf(md, salt.data().data(), salt.size(), ikm.data(), ikm.size(), info.data().data(),
                   info.size(), out.data(), length) != 0)
    throw std::runtime_error("hkdf failed");
  return out;
}

void CipherCoreServer::establish(const Bytes& secret, const Bytes& extra) {
  // Both transcripts get extra, as each is consumed by its own digest at its own time.
  outTranscript.insert(outTranscript.end(), extra.begin(), extra.end());
  inTranscript.insert(inTranscript.end(), extra.begin(), extra.end());
  outMaster = derive(48, masterSecret.text, masterSecret.length, nullptr, secret, ownCookie, {});
  inMaster = outMaster;
  // Derived from the new master secret, so it has to follow it. The label is written with its
  // namespace because the member of the same name hides it.
  sessionId = derive(32, rfb::cipherCoreLabels::sessionId.text,
                     rfb::cipherCoreLabels::sessionId.length, nullptr, outMaster, ownCookie, {});
}

// Outgoing keys use the server's label and counter, incoming ones the client's, so the two differ
// even while both master secrets are equal.
Bytes CipherCoreServer::keyingMaterial(bool outgoing, size_t length) const {
  if (outgoing)
    return derive(length, serverKeys.text, serverKeys.length, &outCounter, outMaster, ownCookie,
                  sessionId);
  return derive(length, clientKeys.text, clientKeys.length, &inCounter, inMaster, ownSnapshot,
                sessionId);
}

Bytes CipherCoreServer::keyNegotiate(bool withCookie, bool response) const {
  WireWriter w;
  // Type, cookie flag, response flag: a request with a cookie starts 0, 1, 0 and the cookie
  // follows.
  w.u8(0).u8(withCookie ? 1 : 0).u8(response ? 1 : 0);
  if (withCookie) w.bytes(ownCookie);
  return w.take();
}

Bytes CipherCoreServer::levelChange(int level) const {
  return WireWriter().u8(1).u8(static_cast<unsigned>(level)).take();
}

Bytes CipherCoreServer::digestMessage() {
  Bytes digest = derive(32, serverDigest.text, serverDigest.length, &outCounter, outMaster,
                        ownCookie, outTranscript);
  // The next digest covers only what is added to the transcript after this one.
  outTranscript.clear();
  return WireWriter().u8(2).bytes(digest).take();
}

bool CipherCoreServer::verifyDigest(const Bytes& message) {
  Bytes expected = derive(32, clientDigest.text, clientDigest.length, &inCounter, inMaster,
                          ownSnapshot, inTranscript);
  // Cleared whether or not the digest matches, so checking the same message twice compares it with
  // two different values.
  inTranscript.clear();
  // 33 is the type byte and 32 digest bytes. The size is tested first, so an empty message is not
  // indexed.
  return message.size() == 33 && message[0] == 2 &&
         Bytes(message.begin() + 1, message.end()) == expected;
}

// The old master secret is the input for the new one, with the unchanged session id as the tail
// that establish left empty. The counter restarts with the new secret.
void CipherCoreServer::refreshOutgoing() {
  outMaster = derive(48, masterSecret.text, masterSecret.length, nullptr, outMaster, ownCookie,
                     sessionId);
  outCounter = 0;
}

// Mirrors refreshOutgoing, but with ownSnapshot as the server's cookie.
void CipherCoreServer::refreshIncoming() {
  inMaster = derive(48, masterSecret.text, masterSecret.length, nullptr, inMaster, ownSnapshot,
                    sessionId);
  inCounter = 0;
}

} // namespace zortest
