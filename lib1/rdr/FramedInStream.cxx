/*
 * Hands out a message's payload without copying it: ptr and end point into the underlying stream's
 * own window, cut off at the end of the frame. Reads move only ptr. consume() later passes that
 * progress down and takes it off frameSize, and setWindow() then takes a fresh window, so refills
 * run between the two. A message is entered with startMsg() before any read and left with endMsg()
 * once its payload is used up.
 */
#include "lib1/rdr/FramedInStream.h"

#include "lib1/rdr/OutStream.h"

#include <algorithm>

namespace rdr {

  FramedInStream::FramedInStream(InStream* is)
    : underlying(is), inMsg_(false), lastFrame(false), savedLastFrame(false), frameSize(0),
      savedFrameSize(0), msgPos(0), savedMsgPos(0) {}

  void FramedInStream::setUnderlying(InStream* is) {
    underlying = is;
    inMsg_ = false;
    ptr = end = nullptr;
  }

  void FramedInStream::setWindow() {
    if (!inMsg_) {
      ptr = end = nullptr;
      return;
    }
    // With 100 bytes left in the frame and 30 available below, the window is 30 bytes; with 500
    // available it stops at 100, before the next header.
    ptr = underlying->getPtr();
    end = ptr + std::min(underlying->avail(), static_cast<size_t>(frameSize));
    PLAT_ASSERT(end >= ptr);
  }

  // Must run before the underlying stream refills or moves, since n is measured from its current
  // position. A second call in a row finds n at 0 and changes nothing.
  void FramedInStream::consume() {
    if (!inMsg_) return;
    int n = static_cast<int>(ptr - underlying->getPtr());
    underlying->setPtr(ptr);
    frameSize -= n;
    PLAT_ASSERT(frameSize >= 0);
    msgPos += static_cast<uint64_t>(n);
  }

  bool FramedInStream::nextFrame(bool wait) {
    consume();
    // Loops because a frame can be empty without being the last one.
    while (!lastFrame && frameSize == 0) {
      if (underlying->avail() == 0 && !underlying->check(wait, 1)) {
        setWindow();
        return false;
      }
      readHeader(&frameSize, &lastFrame, false);
    }
    setWindow();
    return true;
  }

  bool FramedInStream::startMsg(bool wait) {
    if (inMsg_) return true;
    PLAT_ASSERT(underlying);
    if (!wait && underlying->avail() == 0 && !underlying->check(false, 1)) return false;
    int len;
    bool last;
    // The header goes into locals first, so one that blocks halfway leaves the frame fields
    // unchanged.
    try {
      readHeader(&len, &last, true);
    } catch (BlockException&) {
      if (wait) throw;
      return false;
    }
    inMsg_ = true;
    frameSize = len;
    lastFrame = last;
    setWindow();
    setCheckpoint();
    return true;
  }

  bool FramedInStream::atEnd() {
    PLAT_ASSERT(inMsg_);
    try {
      nextFrame(true);
    } catch (BlockException&) {
      // A rewindable underlying stream has already gone back to its checkpoint when it blocks, so
      // the frame fields must go back with it.
      rewind();
      throw;
    }
    return lastFrame && frameSize == 0;
  }

  void FramedInStream::endMsg() {
    // atEnd() may still read a header here, as an empty last frame can follow the final payload
    // byte.
    if (inMsg_ && !atEnd()) throw FrameException("FramedInStream::endMsg: data left in msg");
    consume();
    inMsg_ = false;
    setWindow();
    underlying->setCheckpoint();
    checkpointPos = pos();
  }

  void FramedInStream::skipMsg() {
    while (!atEnd()) {
      if (ptr == end) check(true, 1);
      ptr = end;
      setCheckpoint();
    }
  }

  void FramedInStream::copyMsgTo(OutStream* out) {
    while (!atEnd()) {
      if (ptr == end) check(true, 1);
      out->writeBytes(ptr, avail());
      ptr = end;
      // Bytes already written lie before the new checkpoint, so a retry after a BlockException
      // does not write them twice.
      setCheckpoint();
    }
  }

  int FramedInStream::pos() {
    uint64_t p = msgPos;
    if (inMsg_) p += static_cast<uint64_t>(ptr - underlying->getPtr());
    return static_cast<int>(static_cast<uint32_t>(p));
  }

  void FramedInStream::setCheckpoint() {
    if (!inMsg_) return;
    // Progress is passed down first so that the underlying checkpoint lands on ptr and not on an
    // older position.
    consume();
    underlying->setCheckpoint();
    setWindow();
    checkpointPos = pos();
    checkpointPtr = ptr;
    savedLastFrame = lastFrame;
    savedFrameSize = frameSize;
    savedMsgPos = msgPos;
  }

  void FramedInStream::rewind() {
    if (!inMsg_) return;
    underlying->rewind();
    lastFrame = savedLastFrame;
    frameSize = savedFrameSize;
    msgPos = savedMsgPos;
    setWindow();
  }

  bool FramedInStream::overrun(int itemSize) {
    PLAT_ASSERT(inMsg_);
    consume();
    size_t need = static_cast<size_t>(itemSize > 0 ? itemSize : 1);
    bool ok;
    // An item that fits in the frame is asked for whole. One that crosses the frame's end gets a
    // short window: with 3 bytes left and an item of 4, those 3 are handed out and the caller's
    // piecewise copy goes on in the next frame.
    if (static_cast<size_t>(frameSize) >= need) {
      ok = underlying->avail() >= need || underlying->check(false, itemSize);
    } else if (frameSize > 0 && underlying->avail() > 0) {
      ok = true;
    } else {
      if (!nextFrame(false)) return false;
      if (lastFrame && frameSize == 0) throw EndOfMsg();
      ok = underlying->avail() > 0 || underlying->check(false, 1);
    }
    setWindow();
    return ok;
  }

}
