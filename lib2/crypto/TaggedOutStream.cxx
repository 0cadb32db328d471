/*
 * Collects written bytes as the payload of one record and sends it, sealed and tagged, when the
 * buffer fills or a flush is asked for. The buffer holds two length bytes, up to bufSize payload
 * bytes and room for the tag, so a record can be sealed where it lies. ptr marks the end of the
 * payload, and written counts the payload of records already sent.
 */
#include "lib2/crypto/TaggedOutStream.h"

#include "lib1/plat/MBuf.h"
#include "lib1/rdr/InStream.h"

#include <algorithm>
#include <cstring>

namespace {

  // The length field holds 16 bits.
  const int maxRecordPayload = 65535;

}

namespace crypto {

  TaggedOutStream::TaggedOutStream(rdr::OutStream* under, int tagLen, int maxPayload)
    : underlying(under), bufSize(0), written(0), tagLength(tagLen) {
    PLAT_ASSERT(tagLength > 0 && tagLength <= 64);
    allocate(maxPayload ? maxPayload : 6600);
  }

  TaggedOutStream::~TaggedOutStream() {
    plat::wipe(buffer.get(), static_cast<size_t>(2 + bufSize + tagLength));
  }

  void TaggedOutStream::allocate(int maxPayload) {
    PLAT_ASSERT(maxPayload > 0 && maxPayload <= maxRecordPayload);
    // Must come before bufSize changes, since the wipe needs the old buffer's size. On the first
    // call there is no buffer yet.
    if (buffer) plat::wipe(buffer.get(), static_cast<size_t>(2 + bufSize + tagLength));
    bufSize = maxPayload;
    buffer.reset(new uint8_t[static_cast<size_t>(2 + bufSize + tagLength)]());
    ptr = payload();
    end = ptr + bufSize;
  }

  int TaggedOutStream::length() {
    return static_cast<int>(written + static_cast<uint32_t>(plainLen()));
  }

  void TaggedOutStream::flushRecord() {
    int len = plainLen();
    if (len == 0) return;
    buffer[0] = static_cast<uint8_t>(len >> 8);
    buffer[1] = static_cast<uint8_t>(len);
    sealRecord();
    underlying->writeBytes(buffer.get(), static_cast<size_t>(2 + len + tagLength));
    written += static_cast<uint32_t>(len);
    ptr = payload();
  }

  void TaggedOutStream::flush() {
    flushRecord();
    underlying->flush();
  }

  int TaggedOutStream::overrun(int itemSize, int nItems) {
    if (itemSize > bufSize) throw plat::Exception("TaggedOutStream overrun: max itemSize exceeded");
    flushRecord();
    // After the flush the whole payload area is free: with bufSize 6600, itemSize 4 and 2000 items
    // asked for, 1650 are granted. max() keeps an item size of 0 from dividing by zero.
    int fit = bufSize / std::max(itemSize, 1);
    return std::min(nItems, fit);
  }

  int TaggedOutStream::spaceAvailable() {
    // Payload that fits in whole records, then what a last partial record
    // can carry once its overhead is paid: never more than really fits.
    int64_t space = underlying->spaceAvailable();
    if (space <= 0) return 0;
    int64_t overhead = 2 + tagLength;
    int64_t recordSize = bufSize + overhead;
    int64_t whole = space / recordSize;
    // With a 16-byte tag, bufSize 6600 and space 10000, one whole record takes 6618, the rest is
    // 10000 - 6618 - 18 = 3364, and the result is 9964.
    int64_t rest = std::max<int64_t>(0, space - whole * recordSize - overhead);
    return static_cast<int>(std::min<int64_t>(whole * bufSize + rest, INT32_MAX));
  }

  void TaggedOutStream::saveState(rdr::OutStream& os) {
    os.writeU32(static_cast<uint32_t>(bufSize));
    os.writeU32(written);
    os.writeU32(static_cast<uint32_t>(plainLen()));
    os.writeBytes(payload(), static_cast<size_t>(plainLen()));
  }

  void TaggedOutStream::restoreState(rdr::InStream& is) {
    int32_t size = is.readS32();
    if (size <= 0 || size > maxRecordPayload)
      throw plat::Exception("TaggedOutStream: bufSize out of range");
    uint32_t newLength = is.readU32();
    int32_t len = is.readS32();
    if (len < 0 || len > size) throw plat::Exception("TaggedOutStream: plainLen exceeds bufSize");
    // The payload is read into a temporary before allocate() runs, so a failing read leaves the
    // current record untouched.
    std::unique_ptr<uint8_t[]> data(new uint8_t[static_cast<size_t>(len)]);
    const uint8_t* src = is.readBytes(data.get(), static_cast<size_t>(len));
    allocate(size);
    if (len) memcpy(payload(), src, static_cast<size_t>(len));
    plat::wipe(data.get(), static_cast<size_t>(len));
    written = newLength;
    ptr = payload() + len;
  }

}
