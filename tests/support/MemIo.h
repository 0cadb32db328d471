#ifndef TESTS_SUPPORT_MEMIO_H
#define TESTS_SUPPORT_MEMIO_H

// Header only: the fixture library links no project library, and io::Io
// comes from one.

#include "lib1/io/Io.h"
#include "lib1/rdr/CircularInStream.h"
#include "lib1/rdr/MemOutStream.h"
#include "tests/support/WireWriter.h"

#include <string>

namespace zortest {

// A connection whose streams the test provides.
class StubIo : public io::Io {
public:
  void setHandler(io::IoHandler*, bool) override {}
  void shutdown(bool, bool) override {}
  const char* displayName() override { return "stub"; }
  const char* peerEndpoint() override { return peer.c_str(); }
  const char* peerAddress() override { return "memory"; }
  const char* myEndpoint() override { return "memory:0"; }
  void setTimeout(int ms) override { timeout = ms; }

  int timeout = -1;
  // The server as the user typed it.
  std::string peer = "memory:1";
};

// Memory output whose free space and unsent bytes a test may dictate, as a
// socket's buffered stream would report them.
class MemOutput : public rdr::MemOutStream {
public:
  int spaceAvailable() override { return space >= 0 ? space : MemOutStream::spaceAvailable(); }
  int bufferedBytes() override { return unsent; }
  void flush() override { flushes++; }

  int space = -1; // -1: unlimited
  int unsent = 0;
  int flushes = 0;
};

// A connection over memory: input the test feeds, output it reads. The
// input ring holds ringSize bytes not yet parsed.
class MemIo : public StubIo {
public:
  explicit MemIo(int ringSize = 1 << 20) : in(ringSize) {
    inStream = &in;
    outStream = &out;
  }

  void feed(const Bytes& bytes) { in.write(bytes.data(), bytes.size()); }
  // Everything written since the last call.
  Bytes takeOutput() {
    Bytes bytes(out.data(), out.data() + out.length());
    out.clear();
    return bytes;
  }

  rdr::CircularInStream in;
  MemOutput out;
};

} // namespace zortest

#endif
