/*
 * Walks a cursor through an owned message, with need() called before bytes are read, so that a
 * short message throws instead of being overrun.
 */
#include "tests/support/WireReader.h"

namespace zortest {

void WireReader::need(size_t n) const
{
  // Compares counts rather than forming p_ + n, which a huge length field could carry far outside
  // the buffer.
  if (remaining() < n)
    throw WireError("message too short: needs " + std::to_string(n) +
                    " more bytes, has " + std::to_string(remaining()));
}

uint8_t WireReader::u8()
{
  need(1);
  return *p_++;
}

uint16_t WireReader::u16()
{
  need(2);
  uint16_t v = static_cast<uint16_t>(p_[0] << 8 | p_[1]);
  p_ += 2;
  return v;
}

uint32_t WireReader::u32()
{
  need(4);
  uint32_t v = uint32_t(p_[0]) << 24 | uint32_t(p_[1]) << 16 | uint32_t(p_[2]) << 8 | p_[3];
  p_ += 4;
  return v;
}

void WireReader::skip(size_t n)
{
  need(n);
  p_ += n;
}

Bytes WireReader::bytes(size_t n)
{
  need(n);
  Bytes b(p_, p_ + n);
  p_ += n;
  return b;
}

std::string WireReader::string8()
{
  size_t n = u8();
  // A throw here leaves the cursor behind the length byte, which u8() has already consumed.
  need(n);
  std::string s(reinterpret_cast<const char*>(p_), n);
  p_ += n;
  return s;
}

Bytes WireReader::rest()
{
  return bytes(remaining());
}

} // namespace zortest
