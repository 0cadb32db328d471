/*
 * Builds messages field by field and turns bytes into hex text and back. Integers go out high byte
 * first, and the append methods return the writer so that calls chain. frames() fills a local
 * writer and moves its buffer out with take().
 */
#include "tests/support/WireWriter.h"

#include <algorithm>
#include <stdexcept>

namespace zortest {

WireWriter& WireWriter::u8(unsigned v)
{
  out_.push_back(static_cast<uint8_t>(v));
  return *this;
}

WireWriter& WireWriter::u16(unsigned v)
{
  out_.push_back(static_cast<uint8_t>(v >> 8));
  out_.push_back(static_cast<uint8_t>(v));
  return *this;
}

WireWriter& WireWriter::u32(uint32_t v)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out_.push_back(static_cast<uint8_t>(v >> shift));
  return *this;
}

WireWriter& WireWriter::zeros(size_t n)
{
  out_.insert(out_.end(), n, 0);
  return *this;
}

WireWriter& WireWriter::bytes(const void* data, size_t n)
{
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out_.insert(out_.end(), p, p + n);
  return *this;
}

WireWriter& WireWriter::string8(const std::string& s)
{
  // Cut before both writes, so that the length byte and the bytes after it agree.
  size_t n = s.size() > 255 ? 255 : s.size();
  u8(static_cast<unsigned>(n));
  return bytes(s.data(), n);
}

WireWriter& WireWriter::string32(const std::string& s)
{
  u32(static_cast<uint32_t>(s.size()));
  return bytes(s.data(), s.size());
}

std::string hexText(const Bytes& b)
{
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(b.size() * 2);
  for (uint8_t v : b) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

Bytes hexBytes(const std::string& text)
{
  auto digit = [](char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    throw std::invalid_argument(std::string("not a hex digit: ") + c);
  };
  // Checked first because the loop takes two characters a pass.
  if (text.size() % 2)
    throw std::invalid_argument("odd length of hex text");
  Bytes b;
  for (size_t at = 0; at < text.size(); at += 2)
    b.push_back(static_cast<uint8_t>(digit(text[at]) << 4 | digit(text[at + 1])));
  return b;
}

Bytes frames(const Bytes& payload, size_t maxPayload)
{
  WireWriter out;
  size_t pos = 0;
  // Runs at least once, so an empty payload still yields one frame, the bare header 0x8000.
  do {
    size_t n = std::min(maxPayload, payload.size() - pos);
    bool last = pos + n == payload.size();
    // The length has only the low 15 bits, so maxPayload must lie between 1 and 0x7fff; zero would
    // never move pos forward. Five bytes at maxPayload 2 get the headers 0x0002, 0x0002 and
    // 0x8001.
    out.u16(static_cast<unsigned>(n | (last ? 0x8000 : 0)));
    out.bytes(payload.data() + pos, n);
    pos += n;
  } while (pos < payload.size());
  return out.take();
}

} // namespace zortest
