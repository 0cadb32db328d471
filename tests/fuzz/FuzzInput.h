#ifndef TESTS_FUZZ_FUZZINPUT_H
#define TESTS_FUZZ_FUZZINPUT_H

// The layout the fuzz targets share: leading bytes that choose a case, then
// records of a 16-bit big-endian length and that many bytes. Reading past
// the end gives zeros and short records, so that every input is a valid
// layout and the fuzzer spends its time on the parsers, not on the framing.
// The seed generator writes the same layout with record().

#include "lib1/plat/LogWriter.h"
#include "tests/support/WireWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zorfuzz {

  using zortest::Bytes;

  // The input ring of the targets' memory connections: large enough for
  // the biggest record and what waits before it, small enough to come from
  // the sanitizer's fast allocator (a megabyte per input took most of the
  // time).
  const int ringSize = 1 << 17;

  class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : at(data), end(data + size) {}

    bool empty() const { return at == end; }
    uint8_t byte() { return at < end ? *at++ : 0; }
    unsigned u16() {
      unsigned high = byte();
      return high << 8 | byte();
    }
    Bytes take(size_t n) {
      n = std::min(n, static_cast<size_t>(end - at));
      Bytes b(at, at + n);
      at += n;
      return b;
    }
    Bytes record() { return take(u16()); }
    Bytes rest() { return take(static_cast<size_t>(end - at)); }

  private:
    const uint8_t* at;
    const uint8_t* end;
  };

  // One record as FuzzInput::record reads it back.
  inline Bytes record(const Bytes& body) {
    zortest::WireWriter w;
    w.u16(static_cast<unsigned>(std::min<size_t>(body.size(), 0xffff)));
    w.bytes(body.data(), std::min<size_t>(body.size(), 0xffff));
    return w.take();
  }

  inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

  // Logging costs more than most inputs take to parse; the targets keep
  // every writer quiet.
  inline void quietLogs() {
    for (plat::LogWriter* w = plat::LogWriter::first(); w; w = w->next) w->setLogger(nullptr, 0);
  }

}

#endif
