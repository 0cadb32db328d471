#ifndef LIBS_CMISC_STORAGE_H
#define LIBS_CMISC_STORAGE_H

#include "libs/rfb/MassStorageExt.h"

#include <cstdint>
#include <vector>

// A local disk image or block device offered to the server as a drive.
// The path is opened on the first request, read-only until the first write;
// the extension has checked every request's range before it gets here, so
// the file never grows. The server's release deletes the storage.
class Storage : public rfbext::MassStorageExt::Storage {
public:
  // blockSize is never 0. Registers itself with ext; nothing is opened yet.
  Storage(rfbext::MassStorageExt* ext, rfb::MsgWriter* writer, const char* path,
          uint32_t blockSize, uint64_t blockCount, int deviceType, uint8_t secondDevice,
          bool readOnly);
  ~Storage() override;

  // Answers in chunks of whole blocks of at least 8192 bytes each; a chunk
  // the file cannot give ends the request with "short read" or "read error".
  void read(uint16_t tag, uint64_t firstBlock, uint32_t count) override;
  void write(uint16_t tag, uint64_t firstBlock, uint32_t count, const uint8_t* data) override;
  // Closes the file; the next request opens it again.
  void sync() override;
  void eject() override;
  void release() override;

private:
  // Throws plat::SystemException "open(<path>)".
  void open(bool forWriting);
  void close();
  // Throws plat::SystemException "<operation>(<path>)".
  [[noreturn]] void fail(const char* operation, int err) const;

  int fd;
  uint64_t position;
  uint32_t blocksPerBuffer;
  std::vector<uint8_t> buffer;
  bool openForWriting;
};

#endif
