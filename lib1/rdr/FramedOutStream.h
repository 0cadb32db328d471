#ifndef LIB1_RDR_FRAMEDOUTSTREAM_H
#define LIB1_RDR_FRAMEDOUTSTREAM_H

#include "lib1/rdr/OutStream.h"

namespace rdr {

  // Writes messages as frames straight into the window of an underlying
  // stream: room for each frame's header is reserved and the header is
  // filled in when the frame ends. Frames end when their window is full and
  // more is written, on flush() and on endMsg().
  class FramedOutStream : public OutStream {
  public:
    FramedOutStream(OutStream* underlying, int maxFramePayload, int hdrSize);

    void setUnderlying(OutStream* os);
    void startMsg();
    void endMsg(bool flush);

    int length() override;
    void flush() override;
    OutStream* bottomStream() override { return underlying->bottomStream(); }
    int spaceAvailable() override;
    bool shutdown() override { return underlying->shutdown(); }
    int overrun(int itemSize, int nItems) override;

  protected:
    // Writes a frame header at ptr.
    virtual void writeHeader(int length, bool lastFrame, bool firstFrame) = 0;

    OutStream* underlying;

  private:
    void openFrame(int itemSize);
    void closeFrame(bool lastFrame);

    int maxFramePayload;
    int hdrSize;
    bool inMsg;
    bool inFrame;
    bool firstFrame;
    uint64_t msgBytes;
  };

  // Two-byte big-endian headers: payload length, 0x8000 on a message's last
  // frame.
  class OutStreamV4 : public FramedOutStream {
  public:
    explicit OutStreamV4(OutStream* underlying = nullptr)
      : FramedOutStream(underlying, 32766, 2) {}

  protected:
    void writeHeader(int length, bool lastFrame, bool) override {
      writeU16(static_cast<uint16_t>(length | (lastFrame ? 0x8000 : 0)));
    }
  };

}

#endif
