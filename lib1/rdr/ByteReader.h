#ifndef LIB1_RDR_BYTEREADER_H
#define LIB1_RDR_BYTEREADER_H

#include <cstdint>
#include <memory>

namespace rdr {

  class InStream;

  // Resumable read of a block of known length: in place when the block lies
  // whole in the input's window, otherwise copied piece by piece with a
  // checkpoint behind each piece, so that a shortage of input loses
  // nothing and reads nothing twice.
  class ByteReader {
  public:
    ByteReader() : buffer(nullptr), count(0), length(0) {}
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // Starts a read of n bytes into external (or memory of its own when
    // null). Throws "ByteReader::init: bad len" when another length is
    // under way.
    void init(rdr::InStream* is, int n, uint8_t* external);
    // The n bytes; valid until reset.
    const uint8_t* read(rdr::InStream* is);
    // The n bytes into the external memory given to init, never read in
    // place; a stream that can make them there does (readDirect).
    void readInto(rdr::InStream* is);
    // Moves the read under way to external memory that already holds the
    // bytes read so far, e.g. the same place in a buffer that replaced the
    // one given to init, whose memory may be gone.
    void moveTo(uint8_t* external);
    // The bytes read so far of the read under way.
    int done() const { return count; }
    void reset();
    bool busy() const { return length != 0; }
    // The length of the read under way, 0 when idle.
    int size() const { return length; }

  private:
    const uint8_t* fill(rdr::InStream* is, bool inPlace);

    uint8_t* buffer;  // external, or own's memory
    std::unique_ptr<uint8_t[]> own;
    int count;
    int length;
  };

}

#endif
