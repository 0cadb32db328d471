#ifndef LIB1_RDR_OUTSTREAM_H
#define LIB1_RDR_OUTSTREAM_H

#include "lib1/rdr/Exception.h"

#include <cstddef>
#include <cstdint>

namespace rdr {

  // A write window [ptr, end) onto a buffer; overrun() drains or grows it.
  // A fixed-size value never straddles a drain.
  class OutStream {
  public:
    virtual ~OutStream() {}

    virtual void writeBytes(const void* data, size_t len);
    // Bytes written so far; 32 bits that wrap.
    virtual int length() = 0;
    virtual void flush() {}
    virtual OutStream* bottomStream() { return this; }
    virtual int bufferedBytes();
    virtual int spaceAvailable() = 0;
    virtual bool shutdown() { return false; }
    // Makes room for at least one item of itemSize bytes; returns how many
    // of the nItems items fit in the window now (at least 1).
    virtual int overrun(int itemSize, int nItems) = 0;

    size_t avail() const { return static_cast<size_t>(end - ptr); }

    void writeU8(uint8_t v) {
      if (ptr == end) overrun(1, 1);
      *ptr++ = v;
    }
    void writeU16(uint16_t v) {
      uint8_t* p = room(2);
      p[0] = static_cast<uint8_t>(v >> 8);
      p[1] = static_cast<uint8_t>(v);
    }
    void writeU32(uint32_t v) {
      uint8_t* p = room(4);
      p[0] = static_cast<uint8_t>(v >> 24);
      p[1] = static_cast<uint8_t>(v >> 16);
      p[2] = static_cast<uint8_t>(v >> 8);
      p[3] = static_cast<uint8_t>(v);
    }
    void writeU64(uint64_t v) {
      uint8_t* p = room(8);
      for (int i = 7; i >= 0; i--) {
        p[i] = static_cast<uint8_t>(v);
        v >>= 8;
      }
    }
    void writeS8(int8_t v) { writeU8(static_cast<uint8_t>(v)); }
    void writeS16(int16_t v) { writeU16(static_cast<uint16_t>(v)); }
    void writeS32(int32_t v) { writeU32(static_cast<uint32_t>(v)); }
    void writeS64(int64_t v) { writeU64(static_cast<uint64_t>(v)); }

    // 32-bit length, then the text (at most len bytes of it when len is
    // not 0), no terminator.
    void writeString(const char* text, size_t len = 0);
    // One-byte length, then the text cut to 255 bytes.
    void writeString8(const char* text);
    // Advances over n bytes without writing them.
    void skip(size_t n);

    uint8_t* getPtr() const { return ptr; }
    uint8_t* getEnd() const { return end; }
    void setPtr(uint8_t* p);

  protected:
    OutStream() : ptr(nullptr), end(nullptr) {}

    uint8_t* ptr;
    uint8_t* end;

  private:
    uint8_t* room(size_t n) {
      if (avail() < n) overrun(static_cast<int>(n), 1);
      uint8_t* p = ptr;
      ptr += n;
      return p;
    }
  };

}

#endif
