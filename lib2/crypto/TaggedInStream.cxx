/*
 * Turns a byte stream of length-prefixed, tagged records into a stream of verified plain text.
 * overrun() drives everything: it reads a header, then the body in whatever pieces the underlying
 * stream has, then the tag, and it can resume after running dry because inMsg and recordLeft hold
 * the progress. The read buffer holds, in order, bytes kept for a rewind, readable bytes up to
 * end, and pending bytes that readers can't see until release() moves end over them. A deferred
 * tag check suspends refilling until completeRecord() is called.
 */
#include "lib2/crypto/TaggedInStream.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/OutStream.h"

#include <algorithm>
#include <cstring>

namespace {

  // A saved state names its buffer size; a larger one is not ours.
  const int maxBufSize = 1 << 24;

  // readBytes() may answer with a pointer of its own instead of filling dest; only then are the
  // bytes copied.
  void readInto(rdr::InStream& is, uint8_t* dest, size_t length) {
    const uint8_t* src = is.readBytes(dest, length);
    if (src != dest && length) memcpy(dest, src, length);
  }

  bool underlyingReady(rdr::InStream* is) {
    return is->avail() > 0 || is->check(false, 1);
  }

}

namespace crypto {

  TaggedInStream::TaggedInStream(rdr::InStream* under, int tagLen, bool inPlace, int size)
    : inMsg(false), underlying(under), cb(nullptr), tagLength(tagLen),
      bufSize(size ? size : 16800), offset(0), recordLeft(0), pendingLength(0), stagingLength(0),
      buffer(new uint8_t[bufSize]), staging(inPlace ? nullptr : new uint8_t[bufSize]),
      suspended(false) {
    PLAT_ASSERT(tagLength > 0 && tagLength <= 64);
    PLAT_ASSERT(bufSize > 0 && bufSize <= maxBufSize);
    ptr = end = checkpointPtr = buffer.get();
    underlying->setCheckpoint();
  }

  TaggedInStream::~TaggedInStream() {
    // Plain text of a connection is as private as its keys.
    plat::wipe(buffer.get(), static_cast<size_t>(bufSize));
    if (staging) plat::wipe(staging.get(), static_cast<size_t>(bufSize));
  }

  int TaggedInStream::pos() {
    return static_cast<int>(offset + static_cast<uint32_t>(ptr - buffer.get()));
  }

  void TaggedInStream::addPending(int length) {
    PLAT_ASSERT(length >= 0 && pendingLength + length <= stagingLength);
    pendingLength += length;
  }

  int TaggedInStream::room() const {
    // With a staging buffer the record's plain text still has to land in
    // the read buffer behind the readable data, so both limits apply.
    int received = staging ? stagingLength : pendingLength;
    return bufSize - static_cast<int>(end - buffer.get()) - received;
  }

  // With the checkpoint at 100, ptr at 120, end at 150 and 30 pending bytes, 80 bytes move to the
  // front, ptr becomes 20, end becomes 50 and offset grows by 100, so pos() is unchanged. Pointers
  // into the pending area taken before this call are stale afterwards.
  void TaggedInStream::discardBeforeCheckpoint() {
    uint8_t* buf = buffer.get();
    if (checkpointPtr == buf) return;
    size_t dropped = static_cast<size_t>(checkpointPtr - buf);
    size_t kept = static_cast<size_t>(end - checkpointPtr) + static_cast<size_t>(pendingLength);
    memmove(buf, checkpointPtr, kept);
    offset += static_cast<uint32_t>(dropped);
    ptr -= dropped;
    end -= dropped;
    checkpointPtr = buf;
  }

  void TaggedInStream::readHeader() {
    uint8_t header[2];
    readInto(*underlying, header, 2);
    // Set only after both bytes were read, so an exception from the read leaves the stream still
    // expecting a header.
    inMsg = true;
    // Big-endian: the bytes 0x01 0x02 give 258.
    recordLeft = header[0] << 8 | header[1];
    startRecord(header, 2);
    underlying->setCheckpoint();
  }

  bool TaggedInStream::readBody() {
    if (!underlyingReady(underlying)) return false;
    size_t piece = std::min({static_cast<size_t>(recordLeft), static_cast<size_t>(room()),
                             underlying->avail()});
    uint8_t* dest = staging ? staging.get() + stagingLength : pendingEnd();
    memcpy(dest, underlying->getPtr(), piece);
    underlying->setPtr(underlying->getPtr() + piece);
    int n = static_cast<int>(piece);
    recordLeft -= n;
    // With staging, pendingLength is left alone here; the protection raises it through
    // addPending() as it produces plain text.
    if (staging) stagingLength += n;
    else pendingLength += n;
    processBody(dest, n);
    underlying->setCheckpoint();
    return true;
  }

  void TaggedInStream::readTag() {
    uint8_t tag[64];
    readInto(*underlying, tag, static_cast<size_t>(tagLength));
    suspended = !verifyTag(tag);
    underlying->setCheckpoint();
    // The record is over even when the decision is deferred, so after completeRecord() the next
    // refill starts with a header.
    inMsg = false;
    if (!suspended) release();
  }

  void TaggedInStream::release() {
    end += pendingLength;
    pendingLength = 0;
    stagingLength = 0;
  }

  bool TaggedInStream::overrun(int itemSize) {
    if (suspended) return false;
    if (!errorText.isNull()) throw plat::Exception(errorText.get());
    discardBeforeCheckpoint();
    size_t need = static_cast<size_t>(itemSize > 0 ? itemSize : 1);
    while (avail() < need && !suspended) {
      if (!inMsg) {
        if (!underlyingReady(underlying)) return false;
        readHeader();
      } else if (recordLeft > 0) {
        if (room() <= 0) {
          if (avail() > 0) return true;
          // Nothing is readable and nothing more fits, and the pending bytes can't be released
          // before the tag is read, so waiting would not help.
          throw plat::ExceptionFmt("TaggedInStream: message too large");
        }
        if (!readBody()) return false;
      } else {
        readTag();
      }
    }
    return avail() >= need;
  }

  // With an error the payload stays pending and out of the readers' reach. The suspension is
  // lifted before the callback runs, so that the callback can already read on.
  void TaggedInStream::completeRecord(const char* error) {
    PLAT_ASSERT(cb);
    if (error) {
      if (errorText.isNull() || strcmp(errorText.get(), error) != 0) errorText = plat::String(error);
    } else if (suspended) {
      release();
    }
    suspended = false;
    cb->recordDone(this);
  }

  void TaggedInStream::serializePtrOut(rdr::OutStream& os, const uint8_t* p) {
    ptrdiff_t distance = p - buffer.get();
    if (distance < 0 || distance > bufSize)
      throw plat::Exception("TaggedInStream::serializePtrOut: ptr exceeds bufSize");
    os.writeU32(static_cast<uint32_t>(distance));
  }

  int TaggedInStream::serializePtrIn(rdr::InStream& is, int size) {
    int32_t distance = is.readS32();
    if (distance < 0 || distance > size)
      throw plat::Exception("TaggedInStream::serializePtrIn: ptr exceeds bufSize");
    return distance;
  }

  void TaggedInStream::saveState(rdr::OutStream& os) {
    os.writeU32(static_cast<uint32_t>(bufSize));
    os.writeU32(offset);
    os.writeU32(static_cast<uint32_t>(recordLeft));
    os.writeU32(static_cast<uint32_t>(checkpointPos));
    os.writeU8(rewindable ? 1 : 0);
    os.writeU8(inMsg ? 1 : 0);
    serializePtrOut(os, checkpointPtr);
    serializePtrOut(os, ptr);
    serializePtrOut(os, end);
    os.writeU32(static_cast<uint32_t>(pendingLength));
    os.writeU32(static_cast<uint32_t>(stagingLength));
    // Starts at the checkpoint, not at ptr, so that a restored stream can still rewind.
    os.writeBytes(checkpointPtr, static_cast<size_t>(end - checkpointPtr) +
                                 static_cast<size_t>(pendingLength));
    if (staging) os.writeBytes(staging.get(), static_cast<size_t>(stagingLength));
  }

  // Reads and checks everything into locals first, so a throw leaves the present buffers and
  // positions untouched. The field order must match saveState().
  void TaggedInStream::restoreState(rdr::InStream& is) {
    int32_t size = is.readS32();
    if (size <= 0 || size > maxBufSize)
      throw plat::Exception("TaggedInStream::restoreState: bad bufSize");
    uint32_t newOffset = is.readU32();
    int32_t left = is.readS32();
    int32_t cpPos = is.readS32();
    bool canRewind = is.readU8() != 0;
    bool open = is.readU8() != 0;
    int cp = serializePtrIn(is, size);
    int p = serializePtrIn(is, size);
    int e = serializePtrIn(is, size);
    int pending = serializePtrIn(is, size);
    int staged = serializePtrIn(is, size);
    // Besides the pointer order, this makes sure that pending and staged bytes fit behind end,
    // that there is no more plain text than cipher text, and that a stream without staging is
    // given no staged bytes.
    if (left < 0 || left > 65535 || cp > p || p > e || pending > size - e ||
        (staging ? pending > staged || staged > size - e : staged != 0))
      throw plat::Exception("TaggedInStream::restoreState: inconsistent state");

    std::unique_ptr<uint8_t[]> newBuffer(new uint8_t[size]());
    std::unique_ptr<uint8_t[]> newStaging(staging ? new uint8_t[size]() : nullptr);
    readInto(is, newBuffer.get() + cp, static_cast<size_t>(e - cp + pending));
    if (newStaging) readInto(is, newStaging.get(), static_cast<size_t>(staged));

    // The wipes need the old bufSize, so they come before it is replaced.
    plat::wipe(buffer.get(), static_cast<size_t>(bufSize));
    if (staging) plat::wipe(staging.get(), static_cast<size_t>(bufSize));
    buffer = std::move(newBuffer);
    staging = std::move(newStaging);
    bufSize = size;
    offset = newOffset;
    recordLeft = left;
    checkpointPos = cpPos;
    rewindable = canRewind;
    inMsg = open;
    checkpointPtr = buffer.get() + cp;
    ptr = buffer.get() + p;
    end = buffer.get() + e;
    pendingLength = pending;
    stagingLength = staged;
  }

}
