/*
 * Compresses data with zlib in two ways. A Deflater keeps one stream open across calls, so each
 * piece may refer back to earlier ones unless the process-wide replayable switch is on; pieces
 * must then be inflated in the order they were made. gzip() and gunzip() handle a complete member
 * in one call and share the run() loop.
 */
#include "tests/support/Deflater.h"

#include <atomic>
#include <stdexcept>

namespace zortest {

namespace {

// Read at every deflate() call, so a change also reaches streams that already exist.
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
    // Space left in the chunk means the flush is complete. A chunk filled exactly may hide more
    // output, so the loop goes round again, and a call that finds nothing left gives the
    // Z_BUF_ERROR accepted above.
    if (zs_.avail_out != 0)
      break;
  }
  return out;
}

namespace {

// One pass of deflate or inflate over all of in.
template <typename Step> Bytes run(z_stream& zs, const Bytes& in, Step step)
{
  Bytes out;
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  uint8_t chunk[16384];
  int rc;
  do {
    zs.next_out = chunk;
    zs.avail_out = sizeof(chunk);
    rc = step(&zs);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
      throw std::runtime_error("zlib failed");
    out.insert(out.end(), chunk, chunk + (sizeof(chunk) - zs.avail_out));
    // With no input left and no end marker seen, further calls could make no progress. Empty input
    // to gunzip() ends here too.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0)
      throw std::runtime_error("compressed data ends early");
  } while (rc != Z_STREAM_END);
  return out;
}

} // namespace

Bytes gzip(const Bytes& in)
{
  z_stream zs{};
  // 31 is the largest window, 15 bits, plus 16 to select the gzip wrapper.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  Bytes out = run(zs, in, [](z_stream* z) { return deflate(z, Z_FINISH); });
  deflateEnd(&zs);
  return out;
}

Bytes gunzip(const Bytes& in)
{
  z_stream zs{};
  if (inflateInit2(&zs, 31) != Z_OK)
    throw std::runtime_error("inflateInit2 failed");
  Bytes out;
  try {
    out = run(zs, in, [](z_stream* z) { return inflate(z, Z_NO_FLUSH); });
  } catch (...) {
    // Frees the inflate state when run() throws on damaged or truncated input.
    inflateEnd(&zs);
    throw;
  }
  inflateEnd(&zs);
  return out;
}

} // namespace zortest
