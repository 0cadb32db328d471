#ifndef LIB1_RDR_FRAMEDINSTREAM_H
#define LIB1_RDR_FRAMEDINSTREAM_H

#include "lib1/rdr/InStream.h"

namespace rdr {

  class OutStream;

  // Presents the payload of one framed message at a time, read straight
  // from the window of an underlying stream. The window never passes the
  // current frame; reading past the message is EndOfMsg. Restartable as
  // long as the underlying stream is.
  class FramedInStream : public InStream {
  public:
    explicit FramedInStream(InStream* underlying);

    void setUnderlying(InStream* is);
    // Enters the next message, checkpointed at its first payload byte.
    bool startMsg(bool wait);
    void endMsg();
    void skipMsg();
    void copyMsgTo(OutStream* out);
    bool inMsg() const { return inMsg_; }

    int pos() override;
    void setCheckpoint() override;
    void rewind() override;
    bool atEnd() override;

  protected:
    bool overrun(int itemSize) override;
    // Reads one frame header from the underlying stream.
    virtual void readHeader(int* length, bool* lastFrame, bool firstFrame) = 0;

    InStream* underlying;

  private:
    void consume();
    void setWindow();
    bool nextFrame(bool wait);

    bool inMsg_;
    bool lastFrame;
    bool savedLastFrame;
    int frameSize;
    int savedFrameSize;
    uint64_t msgPos;
    uint64_t savedMsgPos;
  };

  // Two-byte big-endian headers: length in bits 0-14, bit 15 on a
  // message's last frame.
  class InStreamV4 : public FramedInStream {
  public:
    explicit InStreamV4(InStream* underlying = nullptr) : FramedInStream(underlying) {}

  protected:
    void readHeader(int* length, bool* last, bool) override {
      uint16_t h = underlying->readU16();
      *length = h & 0x7fff;
      *last = (h >> 15) != 0;
    }
  };

}

#endif
