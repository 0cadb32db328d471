/*
 * Serves block reads and writes from a local path through one file descriptor that is opened on
 * demand. read and write turn block numbers into byte offsets, and position remembers where the
 * descriptor stands so that consecutive reads need no seek. A failed or short read is answered
 * with an error, while a failed open, seek or write throws through fail.
 */
#include "libs/cmisc/Storage.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("Storage");

  const uint32_t minBufferSize = 8192;

}

// The buffer holds at least one block: 512-byte blocks give 8192 / 512 = 16 per buffer, 65536-byte
// blocks give 1.
Storage::Storage(rfbext::MassStorageExt* ext, rfb::MsgWriter* writer, const char* path,
                 uint32_t blockSize_, uint64_t blockCount_, int deviceType_,
                 uint8_t secondDevice_, bool readOnly_)
  : rfbext::MassStorageExt::Storage(ext, writer), fd(-1), position(0),
    blocksPerBuffer(std::max(blockSize_, minBufferSize) / blockSize_),
    buffer(std::max(blockSize_, minBufferSize)), openForWriting(false) {
  name = plat::strDup(path);
  blockSize = blockSize_;
  blockCount = blockCount_;
  deviceType = deviceType_;
  secondDevice = secondDevice_;
  readOnly = readOnly_ ? 1 : 0;
}

Storage::~Storage() {
  vlog.info("Closing %s", name.get());
  close();
}

// The text is cut to 79 bytes, which can split a multi-byte character of the path, hence the trim.
void Storage::fail(const char* operation, int err) const {
  char text[80];
  snprintf(text, sizeof(text), "%s(%s)", operation, name.get());
  plat::utf8TrimPartial(text, sizeof(text));
  throw plat::SystemException(text, err);
}

// Closing first lets write swap a read-only descriptor for a read/write one. A failed open leaves
// fd at -1, so the next request tries again.
void Storage::open(bool forWriting) {
  close();
  vlog.info(forWriting ? "Opening %s read/write" : "Opening %s readonly", name.get());
  fd = ::open(name.get(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) fail("open", errno);
  position = 0;
  openForWriting = forWriting;
}

void Storage::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  openForWriting = false;
}

void Storage::read(uint16_t tag, uint64_t firstBlock, uint32_t count) {
  if (fd < 0) open(false);
  uint64_t offset = firstBlock * blockSize;
  if (offset != position) {
    position = offset;
    vlog.debug("Seeking to %llu", static_cast<unsigned long long>(offset));
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) fail("lseek", errno);
  }
  // With 16 blocks per buffer, a count of 40 is answered as 16, 16 and 8. Replies already sent
  // stand when a later chunk fails.
  while (count > 0) {
    uint32_t chunk = std::min(count, blocksPerBuffer);
    size_t length = size_t(chunk) * blockSize;
    ssize_t got = ::read(fd, buffer.data(), length);
    if (got != static_cast<ssize_t>(length)) {
      // The descriptor has moved by the bytes it did deliver, and position has to follow it.
      if (got > 0) position += static_cast<uint64_t>(got);
      sendError(tag, got < 0 ? "read error" : "short read");
      return;
    }
    position += length;
    sendReadReply(tag, firstBlock, chunk, buffer.data());
    firstBlock += chunk;
    count -= chunk;
  }
}

void Storage::write(uint16_t tag, uint64_t firstBlock, uint32_t count, const uint8_t* data) {
  if (readOnly) {
    sendError(tag, "read-only storage");
    return;
  }
  if (!openForWriting) open(true);
  uint64_t offset = firstBlock * blockSize;
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) fail("lseek", errno);
  size_t left = size_t(count) * blockSize;
  while (left > 0) {
    ssize_t done = ::write(fd, data, left);
    // A write may take only part of the data, so the loop goes on with the rest. A result of 0
    // sets no errno and would repeat forever, so it is reported as EIO.
    if (done <= 0) fail("write", done < 0 ? errno : EIO);
    data += done;
    left -= static_cast<size_t>(done);
  }
  position = offset + size_t(count) * blockSize;
}

void Storage::sync() {
  vlog.info("sync(%s) called", name.get());
  close();
}

void Storage::eject() { vlog.info("eject(%s) called", name.get()); }

// Nothing may touch the object after this call.
void Storage::release() { delete this; }
