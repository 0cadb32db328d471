#ifndef TESTS_SUPPORT_RFB5PEER_H
#define TESTS_SUPPORT_RFB5PEER_H

#include "tests/support/CipherCoreServer.h"
#include "tests/support/WireWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zortest {

// The server's end of the RFB 5.0 security stage, written with mbedtls
// alone: the cipher-suite selection, the RA4 exchange (X25519 and RSA-OAEP),
// the SignOnly signature (RSASSA-PSS), the key schedule (CipherCoreServer)
// and the record layers in the server's role (AES-GCM, HMAC-SHA1). It turns
// the client's bytes into messages, switching to records where the
// client's key changes say so, and frames and protects what the server
// sends. The script decides what to send and when.
class Rfb5Peer {
public:
  struct Message {
    int type;
    Bytes body;
  };
  // serverKeyHex: the server's RSA key in the private wire form as hex
  // (RsaTestKeys.h). The suite may be 0 until selection() chooses it.
  Rfb5Peer(int suite, const char* serverKeyHex);
  ~Rfb5Peer();
  Rfb5Peer(const Rfb5Peer&) = delete;
  Rfb5Peer& operator=(const Rfb5Peer&) = delete;

  // The client's bytes; the messages complete so far (type 22 digests are
  // checked and counted, key changes switch the incoming records).
  std::vector<Message> receive(const Bytes& bytes);
  // A message as it goes on the wire now: framed, and in records once the
  // server has switched its keys.
  Bytes send(int type, const Bytes& body) { return protect(frameMessage(type, body)); }
  static Bytes frameMessage(int type, const Bytes& body);
  // Framed bytes as records under the server's current keys.
  Bytes protect(const Bytes& framed);
  // The server's keys change now (after its key change went out).
  void switchOutgoing();

  // The client's message 21; then the server's answer, which fixes the
  // transcript (version 5.0 on both sides) and the key schedule's cookies.
  void readRequest(const Bytes& body);
  Bytes selection(int chosen);

  // RA4: the server's keys (23), the client's keys and nonce, the server's
  // nonce (23) of the suite's size unless given, encrypted to the client.
  Bytes serverKeys();
  void readClientKeys(const Bytes& body);
  void readClientNonce(const Bytes& body);
  Bytes serverNonce(size_t length = 0);
  // SignOnly: the key and the signature over the handshake and endpoint.
  Bytes signature(const std::string& endpoint);
  // The shared secret (RA4) or none (SignOnly) into the key schedule.
  void establish();

  // The server's key change and digest, on the wire; afterwards the server
  // sends with its new keys.
  Bytes switchKeys();
  // A key renegotiation with a new server cookie; the client's answer
  // refreshes the schedule, then switchKeys completes it.
  Bytes renegotiate(const Bytes& cookie);
  // An encryption-level change with its digest.
  Bytes levelChange(int level);

  CipherCoreServer& core() { return *core_; }
  int suite() const { return suite_; }
  Bytes clientRandom, serverRandom, flagsAndParams;
  std::vector<int> offered;
  Bytes clientRsaKey;            // variable-length wire form as received
  int clientKeyBits = 0;
  int goodDigests = 0;
  int badDigests = 0;
  // Each record's tag length as the client sent it (0: plain frames).
  std::vector<size_t> recordTags;
  int inLevel = 0, outLevel = 0; // 0: plain, 1: AES-GCM, 2: HMAC-SHA1

private:
  struct Impl;
  struct Direction;
  void key(Direction& d, int level, bool outgoing);
  void takeMessage(const Bytes& message, std::vector<Message>& out);
  int suite_;
  std::unique_ptr<Impl> impl;
  std::unique_ptr<CipherCoreServer> core_;
};

} // namespace zortest

#endif
