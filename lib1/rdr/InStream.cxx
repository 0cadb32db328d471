/*
 * Serves the reads that the window cannot satisfy at once. check() asks the subclass's overrun()
 * for more and turns a lack of data into false or a BlockException, and the slow paths build on
 * it. An item that does not lie in one piece, as when a frame boundary splits it, is gathered by
 * copyPiecewise(). The pointer returned may therefore lead into the window or into the caller's
 * buffer, and callers must read through it and not through buf.
 */
#include "lib1/rdr/InStream.h"

#include "lib1/plat/DString.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

  int clampItem(size_t len) {
    return len > INT_MAX ? INT_MAX : static_cast<int>(len);
  }

  // Lines end at a line feed; the end of the stream or of a framed message
  // also ends a line that has begun. Calls store(c) for each kept byte until
  // it answers false; answers whether a line feed ended the line.
  template <typename Store>
  bool readLineBytes(rdr::InStream& is, Store store) {
    bool any = false;
    for (;;) {
      uint8_t c;
      try {
        c = is.readU8();
      } catch (rdr::EndOfStream&) {
        // An end before any byte is passed on as a real end; later it just closes the line. A
        // carriage return counts as a byte here although it is not stored.
        if (!any) throw;
        return false;
      } catch (rdr::EndOfMsg&) {
        if (!any) throw;
        return false;
      }
      any = true;
      if (c == '\r') continue;
      if (c == '\n') return true;
      if (!store(c)) return false;
    }
  }

}

namespace rdr {

  void InStream::setCheckpoint() {
    checkpointPos = pos();
    checkpointPtr = ptr;
  }

  void InStream::rewind() {
    if (!rewindable) throw plat::Exception("Attempt to rewind a non-rewindable stream");
    ptr = checkpointPtr;
  }

  void InStream::setPos(int position) {
    // The difference is taken modulo 2^32 so that positions keep working
    // after they wrap in a long session.
    int32_t ahead = static_cast<int32_t>(static_cast<uint32_t>(position) -
                                         static_cast<uint32_t>(checkpointPos));
    // With the checkpoint at 0xfffffff0 and a target of 0x10 the difference is 32, so a target
    // beyond the wrap still counts as ahead.
    if (ahead < 0) throw plat::Exception("Can't reposition before checkpoint");
    rewind();
    skip(static_cast<size_t>(ahead));
  }

  bool InStream::check(bool wait, int itemSize) {
    // A stream that cannot go back moves its checkpoint up to ptr, so bytes already read need not
    // be kept.
    if (!rewindable) setCheckpoint();
    bool ok;
    try {
      ok = overrun(itemSize);
    } catch (BlockException&) {
      ok = false;
    }
    if (ok) {
      // Callers such as readU8() dereference ptr straight after a success, so an empty window must
      // not pass as one.
      if (ptr == end) throw plat::Exception("InStream overrun: buffer size exceeded");
      return true;
    }
    // This happens for wait = false too: a false answer can leave ptr further back than it was
    // before the call.
    if (rewindable) rewind();
    if (wait) throw BlockException();
    return false;
  }

  void InStream::copyPiecewise(uint8_t* out, size_t len) {
    while (len > 0) {
      // If this blocks midway, a rewindable stream returns to its checkpoint, and the retry copies
      // the bytes again from the start.
      if (ptr == end) check(true, 1);
      size_t n = std::min(avail(), len);
      memcpy(out, ptr, n);
      ptr += n;
      out += n;
      len -= n;
    }
  }

  const uint8_t* InStream::readBytesSlow(void* buf, size_t len) {
    if (avail() < len) check(true, clampItem(len));
    if (avail() >= len) {
      const uint8_t* p = ptr;
      ptr += len;
      return p;
    }
    // check() can succeed with fewer than len bytes in the window, so the rest is collected over
    // several refills.
    copyPiecewise(static_cast<uint8_t*>(buf), len);
    return static_cast<const uint8_t*>(buf);
  }

  const uint8_t* InStream::readItems(void* buf, int itemSize, int* nItems) {
    PLAT_ASSERT(*nItems > 0);
    size_t size = static_cast<size_t>(itemSize);
    if (avail() < size) check(true, itemSize);
    // An item split between windows is copied and handed out alone, whatever number was asked for.
    if (avail() < size) {
      copyPiecewise(static_cast<uint8_t*>(buf), size);
      *nItems = 1;
      return static_cast<const uint8_t*>(buf);
    }
    // With 11 bytes available, 5 items of 4 bytes asked for become 2, and the last 3 bytes stay
    // unread.
    size_t n = std::min(static_cast<size_t>(*nItems), avail() / size);
    const uint8_t* p = ptr;
    ptr += n * size;
    *nItems = static_cast<int>(n);
    return p;
  }

  size_t InStream::skipSome(size_t n, bool wait) {
    if (ptr == end && !check(wait, 1)) return 0;
    size_t k = std::min(n, avail());
    ptr += k;
    return k;
  }

  void InStream::skip(size_t n) {
    while (n > 0) n -= skipSome(n, true);
  }

  void InStream::setPtr(const uint8_t* p) {
    PLAT_ASSERT(p >= ptr && p <= end);
    ptr = p;
  }

  char* InStream::readString8() {
    size_t len = readU8();
    // Held by a smart pointer because the copy can throw midway; on success the caller takes over
    // the array.
    std::unique_ptr<char[]> text(new char[len + 1]);
    copyPiecewise(reinterpret_cast<uint8_t*>(text.get()), len);
    text[len] = '\0';
    return text.release();
  }

  void InStream::readString8Into(char* buf) {
    size_t len = readU8();
    copyPiecewise(reinterpret_cast<uint8_t*>(buf), len);
    buf[len] = '\0';
  }

  char* InStream::readString(uint32_t maxLen) {
    uint32_t len = readU32();
    if (len > maxLen) throw StringTooLongException();
    std::unique_ptr<char[]> text(new char[static_cast<size_t>(len) + 1]);
    copyPiecewise(reinterpret_cast<uint8_t*>(text.get()), len);
    text[len] = '\0';
    return text.release();
  }

  int InStream::readLine(char* buf, int len) {
    int n = 0;
    if (len <= 0) return 0;
    // With len 4 and the line "abcd", the fourth byte stops the read: 4 is returned with no
    // terminator, and the line feed is left for the next call.
    bool lineFeed = readLineBytes(*this, [&](uint8_t c) {
      buf[n++] = static_cast<char>(c);
      return n < len;
    });
    if (lineFeed || n < len) buf[n] = '\0';
    return n;
  }

  int InStream::readLineMax(plat::DString& text, int maxLen) {
    size_t limit = maxLen > 0 ? static_cast<size_t>(maxLen) : 262144;
    text.clear();
    text.reserve(64);
    size_t n = 0;
    readLineBytes(*this, [&](uint8_t c) {
      // A line of exactly limit bytes is accepted; the next kept byte throws before it is stored.
      if (n == limit) throw StringTooLongException();
      char ch = static_cast<char>(c);
      text.append(&ch, 1);
      n++;
      return true;
    });
    return static_cast<int>(n);
  }

  uint32_t InStream::randomBelow(uint32_t n) {
    if (n == 0) return readU32();
    // Values below (2^32 - n) mod n would make the low results likelier.
    uint32_t threshold = static_cast<uint32_t>(0u - n) % n;
    uint32_t v = 0;
    // For n = 3 the threshold is 1, so only a draw of 0 is repeated. At most nine draws are made
    // and the last is used regardless; each fails with a chance below one half, so that happens
    // less than once in 512 calls.
    for (int i = 0; i < 9; i++) {
      v = readU32();
      if (v >= threshold) break;
    }
    return v % n;
  }

}
