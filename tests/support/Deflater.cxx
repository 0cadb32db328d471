#include "tests/support/Deflater.h"

#include <atomic>
#include <stdexcept>

namespace zortest {

namespace {

std::atomic<bool> replayable{false};

} // namespace

void Deflater::setReplayable(bool on)
{
  replayable = on;
}

Deflater::Deflater(int level)
{
  if (deflateInit(&zs_, level) != Z_OK)
    throw std::runtime_error("deflateInit failed");
}

Deflater::~Deflater()
{
  deflateEnd(&zs_);
}

Bytes Deflater::compress(const Bytes& in)
{
  Bytes out;
  zs_.next_in = const_cast<Bytef*>(in.data());
  zs_.avail_in = static_cast<uInt>(in.size());
  uint8_t chunk[16384];
  for (;;) {
    zs_.next_out = chunk;
    zs_.avail_out = sizeof(chunk);
    int rc = deflate(&zs_, replayable ? Z_FULL_FLUSH : Z_SYNC_FLUSH);
    // Z_BUF_ERROR: a flush with nothing new to write.
    if (rc != Z_OK && rc != Z_BUF_ERROR)
      throw std::runtime_error("deflate failed");
    out.insert(out.end(), chunk, chunk + (sizeof(chunk) - zs_.avail_out));
    if (zs_.avail_out != 0)
      break;
  }
  return out;
}

} // namespace zortest
