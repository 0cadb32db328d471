// The server's stream at 5.0 after the key establishment, through the real
// record protection. Input: one byte choosing the suite (its low seven
// bits: RA4 with AES-GCM at 128 or 256 bits, or RA4ne, which may drop to
// HMAC-SHA1) and where the records start (its top bit: from the
// authentication requests, whose method list and methods, user name and
// password among them, then ServerInit the records carry; else from the
// normal state after an empty request and a fixed ServerInit), then
// records. The first byte of a
// record says how the rest goes on the wire: 0: a 16-bit message type and
// the body, framed and protected under the server's keys; 1: framed bytes
// protected as they are; 2: raw bytes, past the record layer's own checks.
// Both sides take a fixed shared secret in place of the RSA and X25519
// exchange (two RSA private-key operations and X25519 on every input kept
// the target under a hundred runs a second); the key schedule, the key
// changes and digests, the AES-GCM and HMAC-SHA1 records and the message
// handlers are the viewer's own, built afresh for each input.

#include "lib1/plat/Exception.h"
#include "libs/rfb/AuthMethods.h"
#include "libs/rfb/CipherSuites.h"
#include "libs/rfb/ProtocolError.h"
#include "libs/rfbsec/CCipherRA4.h"
#include "libs/rfbsec/CAuthUserPasswd.h"
#include "libs/rfbsec/CCipherRA4ne.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/libs/rfb/V5Client.h"

namespace {

  const int suites[] = {rfb::cipherSuiteRA4_128, rfb::cipherSuiteRA4_256,
                        rfb::cipherSuiteRA4ne_128};

  // The shared secret as the exchange shapes it (length of Z, Z, both
  // nonces) and the exchange record that joins the transcript.
  const zortest::Bytes& fixedSecret() {
    static const zortest::Bytes secret = [] {
      zortest::WireWriter w;
      w.u16(32);
      for (unsigned i = 0; i < 32 + 2 * 16; i++) w.u8((i * 37 + 11) & 0xff);
      return w.take();
    }();
    return secret;
  }
  const zortest::Bytes fixedRecord(64, 0x5a);
  const uint8_t fixedIdentity[] = {'f', 'u', 'z', 'z'};

  // Outlives every connection: a method that has not asked yet cancels
  // its question as the connection goes.
  rfbsectest::TestPrompt& prompt() {
    static rfbsectest::TestPrompt p{true, "secret"};
    return p;
  }

  // An RA4 cipher object that establishes the fixed secret as soon as the
  // suite is chosen, instead of starting the exchange.
  template <class Cipher>
  class FixedKeyCipher : public Cipher {
  public:
    FixedKeyCipher(int suite, rfb::CConnection* conn, rfb::SecVerifier* verifier)
      : Cipher(suite, conn, verifier, nullptr) {}
    rfb::ByteRange peerIdentity() override { return {sizeof fixedIdentity, fixedIdentity}; }
    void setHandshakeData(size_t clientRandomLength, const uint8_t* clientRandom,
                          size_t serverRandomLength, const uint8_t* serverRandom,
                          const rfb::SuiteParamList& params, size_t transcriptLength,
                          const uint8_t* transcript) override {
      rfb::CCipher::setHandshakeData(clientRandomLength, clientRandom, serverRandomLength,
                                     serverRandom, params, transcriptLength, transcript);
      const zortest::Bytes& secret = fixedSecret();
      this->core.establishSharedSecret(secret.size(), secret.data(), fixedRecord.size(),
                                       fixedRecord.data());
      this->keysEstablished();
    }
    bool processMsg() override { throw rfb::ProtocolError("no key exchange with a fixed key"); }
  };

  template <class Cipher> class FixedKeyFactory : public rfbsec::CCipherRA4FactoryBase {
  public:
    FixedKeyFactory(rfbsec::CCipherFactoryMgr* manager, rfb::SecVerifier* verifier, int first,
                    int second)
      : CCipherRA4FactoryBase(manager, first, second, verifier, nullptr) {}
    rfb::CCipher* create(int suite, rfb::Connection* conn) override {
      return new FixedKeyCipher<Cipher>(suite, static_cast<rfb::CConnection*>(conn), verifier);
    }
  };

  struct Client : rfbtest::V5Client {
    explicit Client(int suite) : V5Client(suite, zortest::rsaTestKey1024, zorfuzz::ringSize) {
      client.cb.authMethods = {rfb::authMethodUserPasswd};
    }
    // The selection, the client's key change and digest, the server's.
    void fixedKeyExchange() {
      start();
      send(21, peer.selection(peer.suite()));
      peer.core().establish(fixedSecret(), fixedRecord);
      take();
      client.feed(peer.switchKeys());
    }
    rfbsectest::TestVerifier idCheck{true};
    FixedKeyFactory<rfbsec::CCipherRA4> ra4{&client.cb.cipherFactories, &idCheck,
                                           rfb::cipherSuiteRA4_128, rfb::cipherSuiteRA4_256};
    FixedKeyFactory<rfbsec::CCipherRA4ne> ra4ne{&client.cb.cipherFactories, &idCheck,
                                                rfb::cipherSuiteRA4ne_128, 0};
    rfbsec::CAuthUserPasswdFactory userPasswd{&client.cb.authFactories, &prompt()};
  };

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zorfuzz::quietLogs(), true);
  (void)quiet;
  zorfuzz::FuzzInput in(data, size);
  unsigned head = in.byte();
  Client c(suites[(head & 0x7f) % 3]);
  // Outside the try: a suite that cannot reach the requests or the normal
  // state is a fault of the harness, never an input the fuzzer may
  // quietly skip.
  c.fixedKeyExchange();
  if (!(head & 0x80)) {
    c.toNormal();
    if (c.client.conn.state() != rfb::CConnection::stateNormal) abort();
  }
  c.client.io.takeOutput();
  try {
    while (!in.empty()) {
      zorfuzz::Bytes rec = in.record();
      zorfuzz::FuzzInput part(rec.data(), rec.size());
      switch (part.byte() % 3) {
      case 0: {
        unsigned type = part.u16();
        c.client.feed(c.peer.send(static_cast<int>(type), part.rest()));
        break;
      }
      case 1: c.client.feed(c.peer.protect(part.rest())); break;
      default: c.client.feed(part.rest()); break;
      }
      c.client.cb.events.clear();
      c.client.io.takeOutput();
    }
  } catch (plat::Exception&) {
  }
  return 0;
}
