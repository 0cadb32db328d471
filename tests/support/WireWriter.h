#ifndef TESTS_SUPPORT_WIREWRITER_H
#define TESTS_SUPPORT_WIREWRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zortest {

using Bytes = std::vector<uint8_t>;

// Appends big-endian wire fields to a byte vector. The fixtures build every
// message with it instead of the viewer's streams, so that a fault there
// cannot hide in the tests.
class WireWriter {
public:
  WireWriter() = default;
  explicit WireWriter(Bytes initial) : out_(std::move(initial)) {}

  WireWriter& u8(unsigned v);
  WireWriter& u16(unsigned v);
  WireWriter& u32(uint32_t v);
  WireWriter& u64(uint64_t v) { return u32(static_cast<uint32_t>(v >> 32)).u32(static_cast<uint32_t>(v)); }
  WireWriter& s32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  WireWriter& zeros(size_t n);
  WireWriter& bytes(const void* data, size_t n);
  WireWriter& bytes(const Bytes& b) { return bytes(b.data(), b.size()); }
  // A string with a one-byte length (cut to 255 bytes).
  WireWriter& string8(const std::string& s);
  // A string with a 32-bit length.
  WireWriter& string32(const std::string& s);

  const Bytes& data() const { return out_; }
  Bytes take() { return std::move(out_); }
  size_t size() const { return out_.size(); }

private:
  Bytes out_;
};

// A message payload in the frames of RFB 4 and 5: a u16 header (top bit on
// the last frame, then the length) before at most maxPayload bytes each.
Bytes frames(const Bytes& payload, size_t maxPayload = 0x7fff);

// "0a1bff" style text of a byte range, for records and failure messages.
std::string hexText(const Bytes& b);
// The bytes of such text; throws std::invalid_argument for an odd length or
// a character that is no hex digit.
Bytes hexBytes(const std::string& text);

} // namespace zortest

#endif
