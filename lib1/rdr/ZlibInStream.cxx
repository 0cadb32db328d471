#include "lib1/rdr/ZlibInStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace rdr {

  ZlibInStream::ZlibInStream(int size, bool gz)
    : underlying(nullptr), bufSize(size > 0 ? static_cast<size_t>(size) : 16800), offset(0),
      bytesIn(0), zs(new z_stream()), start(new uint8_t[bufSize]), gzip(gz),
      streamEnded(false) {
    int rc = gzip ? inflateInit2(zs.get(), -15) : inflateInit(zs.get());
    if (rc != Z_OK) throw plat::Exception("ZlibInStream: inflateInit failed");
    ptr = end = checkpointPtr = start.get();
  }

  ZlibInStream::~ZlibInStream() {
    inflateEnd(zs.get());
  }

  int ZlibInStream::pos() {
    return static_cast<int>(static_cast<uint32_t>(offset + static_cast<uint64_t>(ptr - start.get())));
  }

  void ZlibInStream::emptyWindow() {
    offset += static_cast<uint64_t>(ptr - start.get());
    ptr = end = checkpointPtr = start.get();
  }

  void ZlibInStream::setUnderlying(InStream* is, int limit) {
    underlying = is;
    bytesIn = limit;
    emptyWindow();
    if (gzip) readGzipHeader(is);
    is->setCheckpoint();
  }

  void ZlibInStream::reset() {
    emptyWindow();
    if (!underlying) return;
    if (!decompress()) throw BlockException();
    end = start.get();
  }

  bool ZlibInStream::decompress() {
    if (bytesIn == 0) throw plat::Exception("ZlibInStream: exceeded bytesIn");
    // Past the end of the deflate data inflate would make no progress and
    // a reader waiting for output would loop for ever.
    if (streamEnded) throw EndOfStream();

    uint8_t* out = start.get() + (end - start.get());
    size_t outRoom = bufSize - static_cast<size_t>(end - start.get());
    if (underlying->avail() == 0 && !underlying->check(false, 1)) return false;

    size_t inLen = underlying->avail();
    if (bytesIn > 0) inLen = std::min(inLen, static_cast<size_t>(bytesIn));
    inLen = std::min(inLen, static_cast<size_t>(UINT_MAX));
    outRoom = std::min(outRoom, static_cast<size_t>(UINT_MAX));

    const uint8_t* in = underlying->getPtr();
    zs->next_in = const_cast<Bytef*>(in);
    zs->avail_in = static_cast<uInt>(inLen);
    zs->next_out = out;
    zs->avail_out = static_cast<uInt>(outRoom);
    int rc = inflate(zs.get(), Z_SYNC_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) throw plat::Exception("ZlibInStream: inflate failed");

    size_t consumed = inLen - zs->avail_in;
    size_t produced = outRoom - zs->avail_out;
    if (rc == Z_STREAM_END) streamEnded = true;
    if (bytesIn > 0) bytesIn -= static_cast<int>(consumed);
    end += produced;
    // The inflation state cannot take these bytes a second time.
    underlying->setPtr(in + consumed);
    underlying->setCheckpoint();
    if (consumed == 0 && produced == 0 && !streamEnded)
      throw plat::Exception("ZlibInStream: inflate made no progress");
    return true;
  }

  bool ZlibInStream::overrun(int itemSize) {
    uint8_t* buf = start.get();
    if (checkpointPtr != buf) {
      size_t dropped = static_cast<size_t>(checkpointPtr - buf);
      memmove(buf, checkpointPtr, static_cast<size_t>(end - checkpointPtr));
      offset += dropped;
      ptr -= dropped;
      end -= dropped;
      checkpointPtr = buf;
    }
    if (!underlying) throw plat::Exception("ZlibInStream overrun: no underlying stream");
    size_t need = std::min(static_cast<size_t>(itemSize > 0 ? itemSize : 1),
                           static_cast<size_t>(buf + bufSize - ptr));
    while (avail() < need) {
      if (!decompress()) return false;
    }
    return true;
  }

  void ZlibInStream::readGzipHeader(InStream* is) {
    if (is->readU8() != 0x1f || is->readU8() != 0x8b || is->readU8() != 0x08)
      throw plat::Exception("Bad gzip header");
    uint8_t flags = is->readU8();
    is->skip(6);
    if (flags & 0x04) {
      size_t xlen = is->readU8();
      xlen |= static_cast<size_t>(is->readU8()) << 8;
      is->skip(xlen);
    }
    if (flags & 0x08) while (is->readU8() != 0) {}
    if (flags & 0x10) while (is->readU8() != 0) {}
    if (flags & 0x02) is->skip(2);
  }

}
