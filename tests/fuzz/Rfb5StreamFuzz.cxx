// The server's stream at 5.0 after the key establishment, through the real
// record protection. Input: one byte choosing the suite (RA4 with AES-GCM,
// or one of the two HMAC-SHA1 suites), then records. The first byte of a
// record says how the rest goes on the wire: 0: a 16-bit message type and
// the body, framed and protected under the server's keys; 1: framed bytes
// protected as they are; 2: raw bytes, past the record layer's own checks.
// The exchange runs each time with the fixed 1024-bit test keys on both
// sides, so that the fuzzer's bytes reach the message handlers.

#include "lib1/plat/Exception.h"
#include "libs/rfbsec/CCipherRA4.h"
#include "libs/rfbsec/CCipherRA4ne.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/libs/rfb/V5Client.h"

namespace {

  const int suites[] = {0x0202, 0x0303, 0x0204};

  struct Client : rfbtest::V5Sources, rfbtest::V5Client {
    explicit Client(int suite)
      : V5Sources(zortest::rsaTestKey1024), V5Client(suite, zortest::rsaTestKey1024, zorfuzz::ringSize) {}
    rfbsec::CCipherRA4Factory ra4{&client.cb.cipherFactories, &idCheck, &keys};
    rfbsec::CCipherRA4neFactory ra4ne{&client.cb.cipherFactories, &idCheck, &keys};
  };

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (zorfuzz::quietLogs(), true);
  (void)quiet;
  zorfuzz::FuzzInput in(data, size);
  Client c(suites[in.byte() % 3]);
  try {
    c.ra4Exchange();
    c.toNormal();
    if (c.client.conn.state() != rfb::CConnection::stateNormal) abort();
    c.client.io.takeOutput();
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
