#include "libs/ft/FileStream.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "libs/ft/DiskReserve.h"
#include "libs/ft/ShareEntry.h"
#include "libs/ft/UnixFileTransferManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  plat::LogWriter vlog("FileStream");

  const int defaultBufferSize = 262144;

  plat::IntParameter fileTransferBufferSize("FileTransferBufferSize",
                                            "The size of the internal file transfer buffer",
                                            defaultBufferSize, true);

  // A ring of no bytes could never grant the peer a byte.
  int bufferSize() {
    int size = fileTransferBufferSize;
    if (size >= 1) return size;
    vlog.error("FileTransferBufferSize %d refused, %d used", size, defaultBufferSize);
    return defaultBufferSize;
  }

  mode_t currentUmask() {
    if (FILE* f = fopen("/proc/self/status", "r")) {
      char line[128];
      unsigned int mask = 0;
      bool found = false;
      while (!found && fgets(line, sizeof(line), f)) found = sscanf(line, "Umask: %o", &mask) == 1;
      fclose(f);
      if (found) return static_cast<mode_t>(mask);
    }
    mode_t mask = umask(077);
    umask(mask);
    return mask;
  }

}

namespace ft {

  FileStream::FileStream(const char* filePath, const ShareEntry& entry, Callback* cb)
    : paused(false), callback(cb), path(filePath), folder(-1), ring(bufferSize()), accepted(0),
      expected(entry.size), onDisk(0), closePending(false) {
    std::string full(filePath);
    size_t slash = full.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
    name = slash == std::string::npos ? full : full.substr(slash + 1);
    folder = plat::openNoInherit(dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (folder < 0) throw plat::SystemException("open", errno);
    try {
      create(entry);
    } catch (...) {
      ::close(folder);
      throw;
    }
  }

  FileStream::FileStream(int dir, const char* fileName, const char* filePath, const ShareEntry& entry,
                         Callback* cb, NameFilter filter)
    : paused(false), callback(cb), path(filePath), folder(dir), name(fileName),
      reserved(std::move(filter)), ring(bufferSize()), accepted(0), expected(entry.size), onDisk(0),
      closePending(false) {
    create(entry);
  }

  FileStream::~FileStream() { ::close(folder); }

  std::string FileStream::partName(const std::string& fileName, int number) {
    std::string suffix = (number ? "." + std::to_string(number) : std::string()) + ".part";
    size_t room = NAME_MAX - suffix.size();
    if (fileName.size() <= room) return fileName + suffix;
    // Cut where a character starts, so that a name in UTF-8 stays readable.
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(fileName[cut]) & 0xc0) == 0x80) cut--;
    return fileName.substr(0, cut) + suffix;
  }

  std::string FileStream::numberedName(const std::string& filePath, int number) {
    size_t slash = filePath.rfind('/');
    size_t leafStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = filePath.rfind('.');
    // A name's leading dot hides it, and starts no extension.
    bool hasDot = dot != std::string::npos && dot > leafStart;
    std::string before = filePath.substr(leafStart, hasDot ? dot - leafStart : std::string::npos);
    std::string after = hasDot ? filePath.substr(dot) : "";
    std::string mark = " (" + std::to_string(number) + ")";
    // An extension too long to keep whole is cut as part of the name.
    if (after.size() + mark.size() >= NAME_MAX) {
      before += after;
      after.clear();
    }
    size_t room = NAME_MAX - mark.size() - after.size();
    if (before.size() > room) {
      size_t cut = room;
      while (cut > 0 && (static_cast<unsigned char>(before[cut]) & 0xc0) == 0x80) cut--;
      before.resize(cut);
    }
    return filePath.substr(0, leafStart) + before + mark + after;
  }

  std::string FileStream::partPath() const {
    std::string full = path.get();
    size_t slash = full.rfind('/');
    return (slash == std::string::npos ? std::string() : full.substr(0, slash + 1)) + part;
  }

  void FileStream::create(const ShareEntry& entry) {
    PLAT_ASSERT(callback);
    // Refused at once, as creating it would be; the rename checks again.
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      throw plat::SystemException("open", EEXIST);
    // Names cut to fit may be the same for two files, and a viewer that
    // ended mid-file leaves its part behind: each file takes a free one.
    // A name cut to fit can also be the file's own, or one its share lists.
    for (int number = 0;; number++) {
      part = partName(name, number);
      if (part == name || (reserved && reserved(part))) {
        if (number == maxTries) throw plat::SystemException("open", EEXIST);
        continue;
      }
      try {
        descriptor = FileDescriptor(folder, part.c_str());
        break;
      } catch (plat::SystemException& e) {
        if (e.error != EEXIST || number == maxTries) throw;
      }
    }
    struct stat made;
    if (fstat(descriptor.fd(), &made) != 0) {
      int err = errno;
      unlinkat(folder, part.c_str(), 0);
      throw plat::SystemException("open", err);
    }
    partDevice = made.st_dev;
    partInode = made.st_ino;
    // The descriptor, not the path: the name could be replaced meanwhile.
    if (fchmod(descriptor.fd(), permissions(entry)) != 0)
      fprintf(stderr, "setPermissions: %s\n", plat::SystemException("setAttributes", errno).str());
  }

  mode_t FileStream::permissions(const ShareEntry& entry) {
    return static_cast<mode_t>(UnixFileTransferManager::unixMode(entry)) & 0777 & ~currentUmask();
  }

  void FileStream::setPermissions(const char* filePath, const ShareEntry& entry) {
    if (chmod(filePath, permissions(entry)) != 0) throw plat::SystemException("setAttributes", errno);
  }

  uint64_t FileStream::getByteLimit() {
    if (paused) return 0;
    return accepted + (ring.ringSize() - ring.bytesHeld());
  }

  size_t FileStream::writeData(const uint8_t* data, size_t length) {
    if (paused || refused.get()) return 0;
    size_t written;
    try {
      written = static_cast<size_t>(descriptor.write(data, length));
    } catch (plat::Exception& e) {
      // No room is no reason to wait: the file is refused as the reserve
      // would refuse it.
      auto* system = dynamic_cast<plat::SystemException*>(&e);
      if (system && DiskReserve::isFull(system->error)) {
        refused = plat::String(DiskReserve::full(descriptor.fd(), path, needed(), system->error).str());
        vlog.error("%s", refused.get());
        return 0;
      }
      vlog.error("%s", e.str());
      callback->stalled(this, e.str());
      return 0;
    }
    onDisk += written;
    callback->progress(this, onDisk);
    return written;
  }

  void FileStream::dataReceived(const uint8_t* data, int length) {
    size_t len = static_cast<size_t>(length);
    expected = std::max(expected, accepted + len);
    DiskReserve::check(descriptor.fd(), path, needed());
    size_t done = flush() ? writeData(data, len) : 0;
    if (refused.get()) throw DiskReserve::Exceeded(refused.get());
    if (done < len) ring.write(data + done, len - done);
    accepted += len;
  }

  bool FileStream::flush() {
    size_t largest = static_cast<size_t>(bufferSize());
    for (;;) {
      if (refused.get()) {
        // The transfer is over already: nothing else would end the file.
        if (closePending) finish(refused.get());
        return false;
      }
      if (ring.bytesHeld() == 0) {
        if (!closePending) return true;
        plat::String text = std::move(pendingText);
        finish(text.get() ? text.get() : "");
        return false;
      }
      if (ring.avail() == 0) ring.check(false, 1);
      size_t contiguous = std::min(ring.avail(), largest);
      if (contiguous == 0)
        plat::fatalError(plat::AssertionFail("contiguous != 0", __FILE__, __LINE__));
      size_t written = writeData(ring.getPtr(), contiguous);
      ring.skip(written);
      ring.setCheckpoint();
      // A short write is tried again: on a full disk the next one says so,
      // and nothing else would drive the ring after a resume.
      if (written == 0 && !refused.get()) return false;
    }
  }

  void FileStream::close(const char* text) {
    if (!text) text = "";
    // Only a complete file waits for its ring: a failure removes the file
    // whatever the ring holds, also while paused, since a resume may never
    // come once the transfer is over.
    if (!*text && (paused || ring.bytesHeld() > 0)) {
      closePending = true;
      pendingText = plat::String(text);
      if (!paused) flush();
      return;
    }
    finish(text);
  }

  void FileStream::finish(const char* text) {
    std::string failure = text;
    // A whole file that found no free name stays under its temporary one.
    bool keep = false;
    if (failure.empty()) {
      try {
        commit();
      } catch (plat::Exception& e) {
        auto* system = dynamic_cast<plat::SystemException*>(&e);
        keep = system && system->error == EEXIST;
        vlog.error("%s%s", e.str(), keep ? ": the file is kept as its temporary name" : "");
        failure = e.str();
      }
    }
    // Gone before the report, which may clear the folders left empty.
    if (!failure.empty()) {
      descriptor.close();
      if (!keep && partIsMine()) unlinkat(folder, part.c_str(), 0);
      callback->failed(this, failure.c_str());
    } else {
      callback->complete(this);
    }
    delete this;
  }

  // Synced first: after a power loss the file's own name must not hold
  // less than the whole file. A name taken meanwhile, by another program
  // or another viewer, gives the next free one: a whole file is never lost
  // for its name.
  void FileStream::commit() {
    if (fsync(descriptor.fd()) != 0) throw plat::SystemException("fsync", errno);
    descriptor.close();
    // A link or a folder put in its place meanwhile would be renamed in
    // its stead.
    if (!partIsMine()) throw plat::SystemException("rename", ENOENT);
    std::string target = name;
    // A numbered name the filter holds is another file's to take.
    for (int number = 1;; number++) {
      bool held = target != name && reserved && reserved(target);
      if (!held && renamePart(target)) break;
      if (number > maxTries) throw plat::SystemException("rename", EEXIST);
      target = numberedName(name, number);
    }
    if (target == name) return;
    vlog.info("%s was taken meanwhile: the file is saved as %s", name.c_str(), target.c_str());
    std::string full = path.get();
    size_t slash = full.rfind('/');
    path = plat::String((full.substr(0, slash == std::string::npos ? 0 : slash + 1) + target).c_str());
    name = target;
  }

  bool FileStream::partIsMine() const {
    struct stat st;
    return fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == partDevice &&
           st.st_ino == partInode;
  }

  bool FileStream::movePart() {
    for (int number = 1; number <= maxTries; number++) {
      std::string candidate = partName(name, number);
      if (candidate == name || candidate == part || (reserved && reserved(candidate))) continue;
      try {
        if (!renamePart(candidate)) continue;
      } catch (plat::Exception& e) {
        vlog.error("%s", e.str());
        return false;
      }
      part = candidate;
      return true;
    }
    return false;
  }

  bool FileStream::renamePart(const std::string& to) {
    if (renameat2(folder, part.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw plat::SystemException("rename", errno);
    // A file system without that flag: a link never replaces either.
    if (linkat(folder, part.c_str(), folder, to.c_str(), 0) == 0) {
      unlinkat(folder, part.c_str(), 0);
      return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != EOPNOTSUPP) throw plat::SystemException("rename", errno);
    struct stat st;
    if (fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (renameat(folder, part.c_str(), folder, to.c_str()) != 0)
      throw plat::SystemException("rename", errno);
    return true;
  }

}
