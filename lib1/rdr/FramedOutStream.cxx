/*
 * Cuts a message into frames built in place in the underlying window. openFrame() leaves room for
 * a header and lets writes run on behind it. closeFrame() goes back to fill in the header, now
 * that the length is known, and only then moves the underlying pointer past the frame. Lengths are
 * measured from that pointer, so nothing else may write to the underlying stream while a frame is
 * open.
 */
#include "lib1/rdr/FramedOutStream.h"

#include <algorithm>

namespace rdr {

  FramedOutStream::FramedOutStream(OutStream* os, int maxPayload, int headerSize)
    : underlying(os), maxFramePayload(maxPayload), hdrSize(headerSize), inMsg(false),
      inFrame(false), firstFrame(false), msgBytes(0) {}

  void FramedOutStream::setUnderlying(OutStream* os) {
    underlying = os;
    inMsg = inFrame = false;
    ptr = end = nullptr;
  }

  void FramedOutStream::startMsg() {
    if (inMsg) throw FrameException("FramedOutStream::startMsg: already in msg");
    PLAT_ASSERT(underlying);
    inMsg = true;
    firstFrame = true;
    openFrame(0);
  }

  void FramedOutStream::endMsg(bool flushAfter) {
    if (!inFrame) throw FrameException("FramedOutStream::endMsg: not in frame");
    closeFrame(true);
    inMsg = false;
    if (flushAfter) underlying->flush();
  }

  void FramedOutStream::openFrame(int itemSize) {
    PLAT_ASSERT(!inFrame);
    size_t need = static_cast<size_t>(hdrSize) + static_cast<size_t>(itemSize);
    // Header and item are asked for together, because both must lie in one contiguous run.
    if (underlying->avail() < need) underlying->overrun(static_cast<int>(need), 1);
    ptr = underlying->getPtr() + hdrSize;
    // With a 2-byte header and 1000 bytes of room below, the frame takes at most 998 payload
    // bytes, even if maxFramePayload is larger.
    end = std::min(ptr + maxFramePayload, underlying->getEnd());
    PLAT_ASSERT(end >= ptr);
    inFrame = true;
  }

  void FramedOutStream::closeFrame(bool lastFrame) {
    if (!inFrame) throw FrameException("FramedOutStream::endFrame: not in frame");
    uint8_t* payload = underlying->getPtr() + hdrSize;
    int len = static_cast<int>(ptr - payload);
    inFrame = false;
    // An empty frame is dropped, and as the underlying pointer never moved there is nothing to
    // undo. The last frame is written even when empty, since it marks the end of the message.
    if (len == 0 && !lastFrame) {
      ptr = end = underlying->getPtr();
      return;
    }
    // writeHeader() writes at ptr, so ptr steps back to the reserved bytes.
    ptr = underlying->getPtr();
    if (underlying->avail() < static_cast<size_t>(hdrSize))
      throw FrameException("FramedOutStream::endFrame: no space for header");
    writeHeader(len, lastFrame, firstFrame);
    PLAT_ASSERT(ptr == underlying->getPtr() + hdrSize);
    msgBytes += static_cast<uint64_t>(len);
    underlying->setPtr(ptr + len);
    firstFrame = false;
    ptr = end = underlying->getPtr();
  }

  int FramedOutStream::length() {
    // Counts payload without headers, and runs on from one message to the next, as startMsg() does
    // not reset it.
    uint64_t n = msgBytes;
    if (inFrame) n += static_cast<uint64_t>(ptr - (underlying->getPtr() + hdrSize));
    return static_cast<int>(static_cast<uint32_t>(n));
  }

  void FramedOutStream::flush() {
    if (!inMsg) {
      underlying->flush();
      return;
    }
    // The open frame's bytes are not yet handed over, so it must be closed before the underlying
    // flush can send them.
    closeFrame(false);
    underlying->flush();
    openFrame(0);
  }

  int FramedOutStream::spaceAvailable() {
    return std::max(0, underlying->spaceAvailable() - hdrSize);
  }

  int FramedOutStream::overrun(int itemSize, int nItems) {
    closeFrame(false);
    openFrame(itemSize);
    size_t item = itemSize > 0 ? static_cast<size_t>(itemSize) : 1;
    // Ten items of 4 bytes with 22 bytes of room give 5; the caller comes back for the rest.
    size_t fit = std::min(static_cast<size_t>(nItems > 0 ? nItems : 1), avail() / item);
    if (fit == 0) throw FrameException("FramedOutStream: item larger than a frame");
    return static_cast<int>(fit);
  }

}
