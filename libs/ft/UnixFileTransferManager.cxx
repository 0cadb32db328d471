/*
 * Ties the file transfer extension to local Unix files. The constructor registers the object with
 * the extension and as the process-wide attribute filter, and the destructor clears both, so a
 * second instance alive at the same time would take the first one's place as filter. A file's mode
 * travels as a two-byte attribute that makeUnixAttribute() builds and unixMode() reads back.
 */
#include "libs/ft/UnixFileTransferManager.h"

#include "libs/ft/DownloadManager.h"
#include "libs/ft/Extension.h"

#include <cstring>
#include <strings.h>

namespace {

  // Names match in any case, so "unix" passes too. The length must be exactly 2, because
  // unixMode() reads both bytes without a further check.
  bool isUnixAttribute(const char* name, uint32_t length) {
    return name && strcasecmp(name, "UNIX") == 0 && length == 2;
  }

}

namespace ft {

  UnixFileTransferManager::UnixFileTransferManager(Extension* ext) : extension(ext), upload(ext) {
    extension->setConnectionManager(this);
    setAttributeFilter(this);
  }

  UnixFileTransferManager::~UnixFileTransferManager() {
    setAttributeFilter(nullptr);
    extension->setConnectionManager(nullptr);
  }

  UploadManager* UnixFileTransferManager::getUploadManager(Extension*, rfb::Connection*) {
    return &upload;
  }

  DownloadManager* UnixFileTransferManager::createDownloadManager(Extension* ext,
                                                                  rfb::Connection* conn) {
    return new DownloadManager(ext, conn);
  }

  // The upload manager is a member shared by the connections, so only the download manager is
  // deleted.
  void UnixFileTransferManager::destroyManagers(UploadManager*, DownloadManager* download) {
    delete download;
  }

  bool UnixFileTransferManager::accept(const FileAttributes& a) {
    return isUnixAttribute(a.name, static_cast<uint32_t>(a.value.length()));
  }

  bool UnixFileTransferManager::wants(const char* name, uint32_t length) {
    return isUnixAttribute(name, length);
  }

  // The top four bits of the mode give the type: 0x4000 is a folder, 0x8000 a regular file. For
  // "docs/.rc" with mode 0100444 the result is 6: hidden, as its last component starts with a dot,
  // and readOnly, as the owner may not write.
  uint32_t UnixFileTransferManager::getFileFlags(const char* name, uint32_t mode) {
    uint32_t type = mode & 0xF000;
    if (type != 0x4000 && type != 0x8000) throw SpecialFileException(name);
    uint32_t flags = 0;
    if (type == 0x4000) flags |= ShareEntry::directory;
    const char* slash = strrchr(name, '/');
    if ((slash ? slash + 1 : name)[0] == '.') flags |= ShareEntry::hidden;
    if (!(mode & 0200)) flags |= ShareEntry::readOnly;
    return flags;
  }

  FileAttributes* UnixFileTransferManager::makeUnixAttribute(uint32_t mode) {
    // High byte first: mode 0100644 is 0x81A4 and is stored as 0x81, 0xA4.
    unsigned char bytes[2] = {static_cast<unsigned char>(mode >> 8 & 0xff),
                              static_cast<unsigned char>(mode & 0xff)};
    return new FileAttributes("UNIX", bytes, 2);
  }

  uint32_t UnixFileTransferManager::unixMode(const ShareEntry& entry) {
    // The first matching attribute wins; an entry without one gets the usual mode for a folder or
    // a file.
    for (const FileAttributes* a : entry.attributes)
      if (isUnixAttribute(a->name, static_cast<uint32_t>(a->value.length())))
        return static_cast<uint32_t>(a->value[0]) << 8 | a->value[1];
    return entry.isDirectory() ? 0755 : 0644;
  }

}
