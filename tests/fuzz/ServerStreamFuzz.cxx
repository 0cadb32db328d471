// The server's stream at 3.x and framed 4.x, from the version line on.
// Input: a flags byte (bit 0: the client keeps no colour map), then
// records of the stream as it arrives: the version line, the security
// types (None is the one the client accepts), SecurityResult and failure
// reasons, the init extensions (DesktopName and EncodingList among them),
// ServerInit with its size, pixel format and name, then every server
// message. Each record is fed and processed before the next, so that the
// fuzzer chooses where reads find the data short. Every decoder, the
// cursor and size pseudo-encodings and every other server message are
// reached through the real connection.

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/libs/rfb/TestClient.h"

namespace {

  void setUp() {
    zorfuzz::quietLogs();
    // A desktop of the default limit would make most inputs about the
    // allocator; the checks are the same at any limit.
    plat::Configuration::global()->find("_MaxDesktopArea")->setParam("262144", 10);
  }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setUp(), true);
  (void)ready;
  zorfuzz::FuzzInput in(data, size);
  unsigned flags = in.byte();

  rfbtest::TestClient client("4.1", zorfuzz::ringSize);
  client.cb.withColourMap = !(flags & 1);
  try {
    while (!in.empty() && client.conn.state() != rfb::CConnection::stateClosed) {
      client.feed(in.record());
      client.cb.events.clear();
      client.io.takeOutput();
    }
  } catch (plat::Exception&) {
  }
  return 0;
}
