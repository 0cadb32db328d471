#include "lib1/rdr/ZlibInStream.h"

#include "lib1/plat/Exception.h"

#include <algorithm>
#include <cstring>

namespace rdr {

  namespace {
    // Compressed bytes the second thread may have queued: enough to keep it
    // busy between the reader's visits.
    const size_t aheadInput = 1 << 17;
    const size_t aheadPiece = 1 << 15;
  }

  ZlibInStream::ZlibInStream(int size, bool gz, InflateEngine engine)
    : underlying(nullptr), bufSize(size > 0 ? static_cast<size_t>(size) : 16800), offset(0),
      bytesIn(0), inflater(gz, engine), start(new uint8_t[bufSize]), gzip(gz),
      streamEnded(false), outputFull(false), aheadOn(false) {
    ptr = end = checkpointPtr = start.get();
  }

  ZlibInStream::~ZlibInStream() = default;

  int ZlibInStream::pos() {
    return static_cast<int>(static_cast<uint32_t>(offset + static_cast<uint64_t>(ptr - start.get())));
  }

  void ZlibInStream::emptyWindow() {
    offset += static_cast<uint64_t>(ptr - start.get());
    ptr = end = checkpointPtr = start.get();
  }

  void ZlibInStream::setUnderlying(InStream* is, int limit, bool inflateAhead) {
    underlying = is;
    bytesIn = limit;
    emptyWindow();
    aheadOn = false;
    sourceEnd = nullptr;
    if (inflateAhead) {
      try {
        if (!ahead) ahead.reset(new InflateAhead(inflater));
        ahead->begin(outputFull);
        outputFull = false;
        aheadOn = true;
      } catch (const plat::SystemException&) {
        // No thread to be had: inflate here as for short data.
      }
    }
    if (gzip) readGzipHeader(is);
    is->setCheckpoint();
  }

  void ZlibInStream::reset() {
    emptyWindow();
    if (!underlying) return;
    if (!decompress()) throw BlockException();
    end = start.get();
  }

  size_t ZlibInStream::readDirect(uint8_t* dest, size_t len) {
    // Only from an empty, checkpointed window: the bytes handed out here
    // follow every byte handed out before and are never rewound to.
    if (ptr != end || checkpointPtr != ptr || !underlying || len == 0) return 0;
    size_t produced = 0;
    if (!inflateInto(dest, len, &produced)) return 0;
    offset += produced;
    return produced;
  }

  bool ZlibInStream::decompress() {
    size_t produced = 0;
    uint8_t* out = start.get() + (end - start.get());
    if (!inflateInto(out, bufSize - static_cast<size_t>(end - start.get()), &produced))
      return false;
    end += produced;
    return true;
  }

  bool ZlibInStream::inflateHeld(uint8_t* out, size_t outRoom, size_t* made) {
    // An engine that filled the room last time may hold more output for
    // the input it already took (ISA-L takes all input at once).
    if (!outputFull || streamEnded) return false;
    const uint8_t* none = out;
    size_t inLeft = 0, outLeft = outRoom;
    if (inflater.inflate(none, inLeft, out, outLeft)) streamEnded = true;
    outputFull = outLeft == 0;
    *made = outRoom - outLeft;
    return *made > 0 || streamEnded;
  }

  void ZlibInStream::discardHeld() {
    emptyWindow();
    if (usingAhead()) {
      ahead->discard();
      return;
    }
    size_t made = 0;
    while (inflateHeld(start.get(), bufSize, &made) && made > 0) {
    }
  }

  bool ZlibInStream::usingAhead() {
    if (!ahead) return false;
    // Output or an error still to come from the thread keeps it in use.
    if (aheadOn || !ahead->idle()) return true;
    if (ahead->ended()) streamEnded = true;
    return false;
  }

  bool ZlibInStream::sourceHolds() {
    if (underlying->avail() > 0) return true;
    if (sourceEnd) return false;
    try {
      return underlying->check(false, 1);
    } catch (const EndOfMsg&) {
      // Only the reader can tell whether the data was too short.
      sourceEnd = std::current_exception();
    } catch (const EndOfStream&) {
      sourceEnd = std::current_exception();
    }
    return false;
  }

  bool ZlibInStream::feedAhead() {
    // In pieces the thread can start on while the next is gathered.
    bool fed = false;
    for (size_t pending = ahead->pendingInput(); bytesIn != 0 && pending < aheadInput;) {
      std::vector<uint8_t> piece = ahead->inputBuffer();
      bool sourceEmpty = false;
      while (bytesIn != 0 && piece.size() < aheadPiece) {
        if (!sourceHolds()) {
          sourceEmpty = true;
          break;
        }
        size_t n = std::min(underlying->avail(), aheadPiece - piece.size());
        if (bytesIn > 0) n = std::min(n, static_cast<size_t>(bytesIn));
        const uint8_t* in = underlying->getPtr();
        piece.insert(piece.end(), in, in + n);
        underlying->setPtr(in + n);
        underlying->setCheckpoint();
        if (bytesIn > 0) bytesIn -= static_cast<int>(n);
      }
      pending += piece.size();
      fed = fed || !piece.empty();
      ahead->feed(std::move(piece));
      if (sourceEmpty) break;
    }
    return fed;
  }

  bool ZlibInStream::inflateAheadInto(uint8_t* out, size_t outRoom, size_t* made) {
    for (;;) {
      bool fed = feedAhead();
      *made = ahead->take(out, outRoom);
      if (*made > 0) return true;
      if (ahead->ended()) {
        streamEnded = true;
        throw EndOfStream();
      }
      // Input that made no output yet (a flush marker) is progress all the
      // same.
      if (fed) return true;
      if (bytesIn == 0) throw plat::Exception("ZlibInStream: exceeded bytesIn");
      if (sourceEnd) std::rethrow_exception(sourceEnd);
      if (!sourceHolds()) return false;
    }
  }

  bool ZlibInStream::inflateInto(uint8_t* out, size_t outRoom, size_t* made) {
    if (usingAhead()) return inflateAheadInto(out, outRoom, made);
    if (inflateHeld(out, outRoom, made)) return true;

    if (bytesIn == 0) throw plat::Exception("ZlibInStream: exceeded bytesIn");
    // Past the end of the deflate data inflate would make no progress and
    // a reader waiting for output would loop for ever.
    if (streamEnded) throw EndOfStream();
    if (underlying->avail() == 0 && !underlying->check(false, 1)) return false;

    size_t inLen = underlying->avail();
    if (bytesIn > 0) inLen = std::min(inLen, static_cast<size_t>(bytesIn));

    const uint8_t* in = underlying->getPtr();
    const uint8_t* next = in;
    size_t inLeft = inLen, outLeft = outRoom;
    if (inflater.inflate(next, inLeft, out, outLeft)) streamEnded = true;
    outputFull = outLeft == 0;
    size_t consumed = inLen - inLeft;
    size_t produced = outRoom - outLeft;
    if (bytesIn > 0) bytesIn -= static_cast<int>(consumed);
    *made = produced;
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
