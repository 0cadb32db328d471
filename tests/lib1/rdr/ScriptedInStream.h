#ifndef TESTS_LIB1_RDR_SCRIPTEDINSTREAM_H
#define TESTS_LIB1_RDR_SCRIPTEDINSTREAM_H

#include "lib1/rdr/BufferedInStream.h"

#include <deque>
#include <string>

// The bytes of a literal, embedded NULs included.
template <size_t N> std::string bytes(const char (&s)[N]) { return std::string(s, N - 1); }

// A non-blocking source fed by the test: each refill takes at most the
// next chunk; with no chunk queued it would block, unless ended.
class ScriptedInStream : public rdr::BufferedInStream {
public:
  explicit ScriptedInStream(int bufSize = 64, bool canRewind = true)
    : BufferedInStream(bufSize) {
    rewindable = canRewind;
  }

  void feed(const std::string& bytes) { chunks.push_back(bytes); }
  void setEnded() { ended = true; }

  int refills = 0;

protected:
  size_t readData(uint8_t* buf, size_t len) override {
    if (chunks.empty()) {
      if (ended) throw rdr::EndOfStream();
      return 0;
    }
    std::string& c = chunks.front();
    size_t n = std::min(len, c.size());
    c.copy(reinterpret_cast<char*>(buf), n);
    c.erase(0, n);
    if (c.empty()) chunks.pop_front();
    refills++;
    return n;
  }

private:
  std::deque<std::string> chunks;
  bool ended = false;
};

#endif
