/*
 * Describes a local file or folder as a share entry from a single stat call, and opens it for
 * reading on demand. The path is kept rather than a descriptor, so openInStream sees whatever the
 * path names at that time.
 */
#include "libs/ft/FileProxyUnixFile.h"

#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "libs/ft/FdInStream.h"
#include "libs/ft/UnixFileTransferManager.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("FileProxyUnixFile");

}

namespace ft {

  FileProxyUnixFile::FileProxyUnixFile(const char* localPath, const char* entryName)
    : FileProxy(entryName, 0, 0, 0, 0, 0), filePath(localPath), device(0), inode(0) {
    struct stat st;
    if (stat(localPath, &st) != 0) throw plat::SystemExceptionFmt("stat(%s)", errno, localPath);
    flags = UnixFileTransferManager::getFileFlags(entryName, st.st_mode);
    // A folder's st_size measures its directory data, not content to send, so it counts as 0.
    size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    ctime = static_cast<uint64_t>(plat::timeFromUnix(st.st_ctime));
    atime = static_cast<uint64_t>(plat::timeFromUnix(st.st_atime));
    mtime = static_cast<uint64_t>(plat::timeFromUnix(st.st_mtime));
    // Device and inode together identify a file, even when links give it several paths.
    device = st.st_dev;
    inode = st.st_ino;
    attributes.push_back(UnixFileTransferManager::makeUnixAttribute(st.st_mode));
  }

  rdr::InStream* FileProxyUnixFile::openInStream(uint64_t offset) {
    int fd = plat::fileOpenFd(filePath, O_RDONLY, 0);
    if (offset >= (1ull << 63)) vlog.error("Attempt to seek beyond %ld", 9223372036854775807L);
    else lseek(fd, static_cast<off_t>(offset), SEEK_SET);
    return new FdInStream(fd);
  }

}
