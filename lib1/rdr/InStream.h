#ifndef LIB1_RDR_INSTREAM_H
#define LIB1_RDR_INSTREAM_H

#include "lib1/rdr/Exception.h"

#include <cstddef>
#include <cstdint>

namespace plat { class DString; }

namespace rdr {

  // A read window [ptr, end) onto a subclass's buffer. Fixed-size reads are
  // a comparison and a copy; overrun() refills only at window boundaries.
  //
  // Restartable parsing: setCheckpoint() before each item; when a source
  // runs dry a rewindable stream moves back to the checkpoint and throws
  // BlockException, and the same parser runs again when more data arrives.
  class InStream {
  public:
    virtual ~InStream() {}

    // Bytes consumed since the stream began; 32 bits that wrap.
    virtual int pos() = 0;
    virtual void setCheckpoint();
    virtual void rewind();
    virtual void setPos(int position);
    virtual bool atEnd() { return false; }

    size_t avail() const { return static_cast<size_t>(end - ptr); }

    // The slow path behind every read: makes up to itemSize bytes readable.
    bool check(bool wait, int itemSize);

    uint8_t readU8() {
      if (ptr == end) check(true, 1);
      return *ptr++;
    }
    uint16_t readU16() {
      const uint8_t* p = fixed(2);
      return static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
    uint32_t readU32() {
      const uint8_t* p = fixed(4);
      return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
             static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
    uint64_t readU64() {
      const uint8_t* p = fixed(8);
      uint64_t v = 0;
      for (int i = 0; i < 8; i++) v = v << 8 | p[i];
      return v;
    }
    int8_t readS8() { return static_cast<int8_t>(readU8()); }
    int16_t readS16() { return static_cast<int16_t>(readU16()); }
    int32_t readS32() { return static_cast<int32_t>(readU32()); }
    int64_t readS64() { return static_cast<int64_t>(readU64()); }

    // A pointer to len bytes, into the window when they are contiguous there,
    // otherwise to buf after a piecewise copy. Valid until the next read.
    const uint8_t* readBytes(void* buf, size_t len) {
      if (avail() >= len) {
        const uint8_t* p = ptr;
        ptr += len;
        return p;
      }
      return readBytesSlow(buf, len);
    }
    // Whole items from the window; *nItems becomes the number handed out.
    const uint8_t* readItems(void* buf, int itemSize, int* nItems);

    // Up to len bytes made straight into dest, bypassing the window, by a
    // stream that makes its bytes (an inflating one) while its window is
    // empty and checkpointed; 0 when it cannot now. The bytes count as
    // read. Saves a copy of long blocks bound for their final place.
    virtual size_t readDirect(uint8_t*, size_t) { return 0; }

    size_t skipSome(size_t n, bool wait);
    void skip(size_t n);

    const uint8_t* getPtr() const { return ptr; }
    const uint8_t* getEnd() const { return end; }
    void setPtr(const uint8_t* p);

    // One-byte length, then the text; new[] array, NUL-terminated.
    char* readString8();
    // The same into a caller buffer of at least 256 bytes.
    void readString8Into(char* buf);
    // 32-bit length, then the text; a length above maxLen is refused before
    // any byte of the text is read.
    char* readString(uint32_t maxLen);
    // Reads a line ended by a line feed, dropping carriage returns. Returns
    // the bytes stored; a line of len bytes or more is returned unterminated.
    int readLine(char* buf, int len);
    // The same into a growing text; maxLen 0 means 262144.
    int readLineMax(plat::DString& text, int maxLen);

    // A uniformly drawn value below n (n = 0: any 32-bit value).
    uint32_t randomBelow(uint32_t n);

  protected:
    InStream()
      : ptr(nullptr), end(nullptr), checkpointPtr(nullptr), checkpointPos(0),
        rewindable(true) {}

    // Refills the window so that at least min(itemSize, room left in the
    // buffer from ptr on) bytes are readable; false when that would block.
    virtual bool overrun(int itemSize) = 0;

    const uint8_t* ptr;
    const uint8_t* end;
    const uint8_t* checkpointPtr;
    int checkpointPos;
    bool rewindable;

  private:
    const uint8_t* fixed(size_t n) {
      if (avail() >= n) {
        const uint8_t* p = ptr;
        ptr += n;
        return p;
      }
      return readBytesSlow(scratch, n);
    }
    const uint8_t* readBytesSlow(void* buf, size_t len);
    void copyPiecewise(uint8_t* out, size_t len);

    uint8_t scratch[8];
  };

}

#endif
