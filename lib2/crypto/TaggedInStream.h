#ifndef LIB2_CRYPTO_TAGGEDINSTREAM_H
#define LIB2_CRYPTO_TAGGEDINSTREAM_H

#include "lib1/plat/String.h"
#include "lib1/rdr/InStream.h"

#include <memory>

namespace rdr { class OutStream; }

namespace crypto {

  // Reads protected records (big-endian 16-bit payload length, payload,
  // tag) from an underlying stream and releases each payload only once the
  // derived protection has verified its tag. Payload is handed to the
  // protection piece by piece as it arrives: in place, it is turned into
  // plain text where it lies in the read buffer; otherwise it arrives in a
  // staging buffer and the protection writes plain text behind the pending
  // bytes of the read buffer.
  class TaggedInStream : public rdr::InStream {
  public:
    class Callback {
    public:
      virtual ~Callback() {}
      virtual void recordDone(TaggedInStream* stream) = 0;
    };

    ~TaggedInStream() override;
    TaggedInStream(const TaggedInStream&) = delete;
    TaggedInStream& operator=(const TaggedInStream&) = delete;

    int pos() override;

    void setCallback(Callback* callback) { cb = callback; }
    // Ends a record whose tag check was deferred: releases its payload, or
    // with a text makes every later refill throw that text.
    void completeRecord(const char* error = nullptr);

    virtual void saveState(rdr::OutStream& os);
    virtual void restoreState(rdr::InStream& is);

  protected:
    // bufSize 0 means 16800.
    TaggedInStream(rdr::InStream* underlying, int tagLength, bool inPlace, int bufSize);

    bool overrun(int itemSize) override;

    virtual void startRecord(const uint8_t* header, int headerLength) = 0;
    virtual void processBody(uint8_t* data, int length) = 0;
    // False defers the decision until completeRecord().
    virtual bool verifyTag(const uint8_t* tag) = 0;

    // For protections with a staging buffer: where the next plain text
    // goes, and how to account for it.
    uint8_t* pendingEnd() { return buffer.get() + (end - buffer.get()) + pendingLength; }
    void addPending(int length);
    // The current record's staged cipher text, the part of it already turned
    // into pending plain text, and the payload still to arrive.
    const uint8_t* stagedBytes() const { return staging.get(); }
    int stagedLength() const { return stagingLength; }
    int pendingBytes() const { return pendingLength; }
    int payloadLeft() const { return recordLeft; }

    bool inMsg;

  private:
    void discardBeforeCheckpoint();
    void readHeader();
    bool readBody();
    void readTag();
    void release();
    // Room for more payload of the current record in both buffers.
    int room() const;

    void serializePtrOut(rdr::OutStream& os, const uint8_t* p);
    static int serializePtrIn(rdr::InStream& is, int size);

    rdr::InStream* underlying;
    Callback* cb;
    plat::String errorText;
    int tagLength;
    int bufSize;
    uint32_t offset;
    int recordLeft;
    int pendingLength;
    int stagingLength;
    std::unique_ptr<uint8_t[]> buffer;
    std::unique_ptr<uint8_t[]> staging;
    bool suspended;
  };

}

#endif
