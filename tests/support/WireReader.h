#ifndef TESTS_SUPPORT_WIREREADER_H
#define TESTS_SUPPORT_WIREREADER_H

#include "tests/support/WireWriter.h"

#include <stdexcept>

namespace zortest {

// Thrown when a message from the client is shorter or larger than its fields say.
class WireError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Reads big-endian fields from a copy of a complete message; reading past
// the end throws WireError.
class WireReader {
public:
  explicit WireReader(Bytes data) : data_(std::move(data)), p_(data_.data()), end_(p_ + data_.size()) {}
  WireReader(const uint8_t* data, size_t size) : WireReader(Bytes(data, data + size)) {}

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  uint64_t u64() { uint64_t high = u32(); return high << 32 | u32(); }
  int32_t s32() { return static_cast<int32_t>(u32()); }
  void skip(size_t n);
  Bytes bytes(size_t n);
  std::string string8();
  // A string with a 32-bit length.
  std::string string32() { Bytes b = bytes(u32()); return std::string(b.begin(), b.end()); }
  Bytes rest();

  size_t remaining() const { return static_cast<size_t>(end_ - p_); }
  bool atEnd() const { return p_ == end_; }

private:
  void need(size_t n) const;

  Bytes data_;
  const uint8_t* p_;
  const uint8_t* end_;
};

} // namespace zortest

#endif
