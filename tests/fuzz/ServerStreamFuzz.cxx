// The server's stream at 3.8 and at framed 4.1, from ServerInit on.
// Input: a flags byte (bit 0: framed 4.1, else 3.8; bit 1: the client
// keeps no colour map), the 16 bytes of the server's pixel format as
// ServerInit carries them, the desktop's width and height less one (one
// byte each), then records of the stream as it arrives: each record is
// fed and processed before the next, so that the fuzzer chooses where
// reads find the data short. Every decoder, the cursor and size
// pseudo-encodings and every other server message are reached through the
// real connection.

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
  bool framed = flags & 1;
  zorfuzz::Bytes format = in.take(16);
  format.resize(16);
  int width = in.byte() + 1, height = in.byte() + 1;

  rfbtest::TestClient client(framed ? "4.1" : "3.8", zorfuzz::ringSize);
  client.cb.withColourMap = !(flags & 2);
  try {
    const char* version = framed ? "RFB 004.001\n" : "RFB 003.008\n";
    client.feed(zorfuzz::Bytes(version, version + 12));
    client.conn.authSuccess();
    zortest::WireWriter init;
    if (framed) init.u16(16);
    init.u16(width).u16(height).bytes(format);
    if (framed) init.string8("desk");
    else init.string32("desk");
    client.feed(framed ? rfbtest::frame(init.take()) : init.take());
    while (!in.empty()) {
      client.feed(in.record());
      client.cb.events.clear();
      client.io.takeOutput();
    }
  } catch (plat::Exception&) {
  }
  return 0;
}
