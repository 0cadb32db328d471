#ifndef TESTS_SUPPORT_CIPHERCORESERVER_H
#define TESTS_SUPPORT_CIPHERCORESERVER_H

#include "tests/support/WireWriter.h"

#include <cstdint>

namespace zortest {

// The server's end of the RFB 5 key schedule, written apart from the
// viewer's core (the library's HKDF, only the label table shared): it makes
// the server's SetKeysNegotiate messages (type 22, after the type) and
// checks the client's. The script applies the state changes the protocol
// implies, in the order it wants.
class CipherCoreServer {
public:
  CipherCoreServer(int suite, const Bytes& clientRandom, const Bytes& serverRandom,
                   const Bytes& transcript);

  // Master secrets and session id from the shared secret; extra joins the
  // transcript.
  void establish(const Bytes& secret, const Bytes& extra);
  // Key material of the server's outgoing direction (the client's
  // incoming) or of its incoming one.
  Bytes keyingMaterial(bool outgoing, size_t length) const;

  Bytes keyNegotiate(bool withCookie, bool response) const;
  Bytes levelChange(int level) const;
  // The server's digest message; the first one covers the transcript.
  Bytes digestMessage();
  // Whether a client digest message (subtype and 32 bytes) verifies; the
  // first one covers the transcript.
  bool verifyDigest(const Bytes& message);

  // State changes.
  void setOwnCookie(const Bytes& cookie) { ownCookie = cookie; }
  void setPeerCookie(const Bytes& cookie) { peerCookie = cookie; }
  // The client has switched its keys: its keys go with the cookie we have now.
  void snapshot() { ownSnapshot = ownCookie; }
  void refreshOutgoing();
  void refreshIncoming();
  void countOutgoing() { outCounter++; }
  void countIncoming() { inCounter++; }

  Bytes sessionId;
  Bytes ownCookie;
  Bytes peerCookie;

private:
  Bytes derive(size_t length, const char* label, size_t labelLength, const uint32_t* counter,
               const Bytes& ikm, const Bytes& serverSide, const Bytes& tail) const;

  int hashBits;
  Bytes ownSnapshot;
  Bytes inMaster;
  Bytes outMaster;
  uint32_t inCounter = 0;
  uint32_t outCounter = 0;
  Bytes outTranscript;
  Bytes inTranscript;
};

} // namespace zortest

#endif
