/*
 * Turns a path and the values of the window's controls into a drive offered to the server. offer
 * settles the block size, measures the path with getSize, and then either refuses it or creates a
 * Storage for it. Measuring opens block devices only, and briefly; a regular file is judged by
 * stat alone.
 */
#include "libs/cmisc/VirtualMediaOffer.h"

#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "libs/cmisc/Messages.h"
#include "libs/cmisc/Storage.h"

#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("VirtualMedia");
  cmisc::MessageCatalogue catalogue;

  // Size and sector size of an open block device.
  bool measureDevice(int fd, uint32_t& blockSize, uint64_t& byteSize) {
    uint64_t bytes = 0;
    unsigned long sectors = 0;
    // BLKGETSIZE counts units of 512 bytes whatever the device's sector size, hence the fixed
    // factor.
    if (ioctl(fd, BLKGETSIZE64, &bytes) == 0) byteSize = bytes;
    else if (ioctl(fd, BLKGETSIZE, &sectors) == 0) byteSize = uint64_t(sectors) * 512;
    else return false;
    int sectorSize = 0;
    if (ioctl(fd, BLKSSZGET, &sectorSize) != 0 || sectorSize <= 0) return false;
    blockSize = static_cast<uint32_t>(sectorSize);
    return true;
  }

}

// stat follows symbolic links, so a link counts as its target. A regular file leaves blockSize as
// the caller set it.
bool VirtualMediaOffer::getSize(const char* path, uint32_t& blockSize, uint64_t& byteSize) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return false;
  if (S_ISREG(st.st_mode)) {
    byteSize = static_cast<uint64_t>(st.st_size);
    return true;
  }
  if (!S_ISBLK(st.st_mode)) return false;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool measured = measureDevice(fd, blockSize, byteSize);
  close(fd);
  return measured;
}

uint32_t VirtualMediaOffer::blockSize(const char* text, int driveType) {
  // Base 0 reads "0x800" as 2048 and "010" as octal 8. Parsing stops at the first character that
  // does not fit, so "4k" gives 4.
  unsigned long value = text ? strtoul(text, nullptr, 0) : 0;
  // Without this limit the cast would cut 4294967296 to 0, and offer would divide by it.
  if (value > UINT32_MAX) value = UINT32_MAX;
  if (value == 0) return driveType == disk ? 512 : 2048;
  return static_cast<uint32_t>(value);
}

uint8_t VirtualMediaOffer::deviceType(int driveType) { return driveType == disk ? 0 : 5; }

bool VirtualMediaOffer::offer(rfbext::MassStorageExt* ext, rfb::MsgWriter* writer,
                              const char* path, const char* blockSizeText, int driveType,
                              bool readOnly, plat::String* refusal) {
  uint32_t size = blockSize(blockSizeText, driveType);
  // The measured sector size gets its own variable, so it never replaces the size chosen by text
  // or drive type. A path whose size cannot be found leaves bytes at 0 and is refused below.
  uint32_t measuredBlockSize = size;
  uint64_t bytes = 0;
  getSize(path, measuredBlockSize, bytes);
  // Rounds down to whole blocks: 1000000 bytes in 2048-byte blocks give 488, and the last 576
  // bytes are not offered.
  uint64_t blocks = bytes / size;
  if (blocks == 0) {
    if (refusal)
      *refusal = plat::formatStrings(PLAT_RAW_TEXT("cmisc_virtualmedia_unix_invaliddiskimage"),
                                     {path ? path : ""});
    return false;
  }
  vlog.info("Offer '%s', %llu %u-byte blocks, readOnly %d", path,
            static_cast<unsigned long long>(blocks), size, readOnly ? 1 : 0);
  // The extension's id map holds it from here on: the server's release or
  // the end of the connection deletes it.
  Storage* storage = new Storage(ext, writer, path, size, blocks, deviceType(driveType), 1,
                                 readOnly);
  storage->attach();
  return true;
}
