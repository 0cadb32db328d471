#ifndef LIB2_CRYPTO_TAGGEDOUTSTREAM_H
#define LIB2_CRYPTO_TAGGEDOUTSTREAM_H

#include "lib1/rdr/OutStream.h"

#include <memory>

namespace rdr { class InStream; }

namespace crypto {

  // Cuts what is written into protected records (big-endian 16-bit payload
  // length, payload, tag). The derived protection seals each record in
  // place; a record is written to the underlying stream whole, in one call.
  class TaggedOutStream : public rdr::OutStream {
  public:
    ~TaggedOutStream() override;
    TaggedOutStream(const TaggedOutStream&) = delete;
    TaggedOutStream& operator=(const TaggedOutStream&) = delete;

    int length() override;
    void flush() override;
    rdr::OutStream* bottomStream() override { return underlying->bottomStream(); }
    int spaceAvailable() override;
    bool shutdown() override { return underlying->shutdown(); }
    int overrun(int itemSize, int nItems) override;

    // Seals and writes the current record when it has payload.
    void flushRecord();

    virtual void saveState(rdr::OutStream& os);
    virtual void restoreState(rdr::InStream& is);

  protected:
    // maxPayload 0 means 6600.
    TaggedOutStream(rdr::OutStream* underlying, int tagLength, int maxPayload);

    // Protects plainLen() payload bytes behind the two length bytes in place
    // and writes the tag right behind them.
    virtual void sealRecord() = 0;

    int plainLen() const { return static_cast<int>(ptr - payload()); }
    uint8_t* record() { return buffer.get(); }
    uint8_t* payload() const { return buffer.get() + 2; }

  private:
    void allocate(int maxPayload);

    rdr::OutStream* underlying;
    int bufSize;
    uint32_t written;
    int tagLength;
    std::unique_ptr<uint8_t[]> buffer;
  };

}

#endif
