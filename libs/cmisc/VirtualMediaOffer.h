#ifndef LIBS_CMISC_VIRTUALMEDIAOFFER_H
#define LIBS_CMISC_VIRTUALMEDIAOFFER_H

#include "lib1/plat/String.h"

#include <cstdint>

namespace rfb { class MsgWriter; }
namespace rfbext { class MassStorageExt; }

// What the virtual media window does with the values of its controls, apart
// from any window: measuring a path, the block size the field's text
// stands for, the device type of the drive type chosen, and the offer.
class VirtualMediaOffer {
public:
  // The drive type choice's items.
  enum DriveType { cdrom = 0, disk = 1 };

  // A regular file's size, or a block device's size and logical sector
  // size (which replaces blockSize). False for anything else, or when the
  // device cannot be opened or measured; byteSize keeps what was found.
  static bool getSize(const char* path, uint32_t& blockSize, uint64_t& byteSize);
  // Digits with a C base prefix; 0 (also for no digits) stands for the
  // drive type's usual size, 512 for a disk and 2048 otherwise.
  static uint32_t blockSize(const char* text, int driveType);
  // The SCSI peripheral type the server presents: 0 disk, 5 CD/DVD drive.
  static uint8_t deviceType(int driveType);

  // Offers the path (in canonical form) to the server as a drive of whole
  // blocks: a new Storage registered in ext and announced through writer
  // (null: registered, nothing sent). A path that gives no whole block is
  // refused with the text for the user in refusal.
  static bool offer(rfbext::MassStorageExt* ext, rfb::MsgWriter* writer, const char* path,
                    const char* blockSizeText, int driveType, bool readOnly,
                    plat::String* refusal);
};

#endif
