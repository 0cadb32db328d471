#include "lib2/qnutil/FileIdStore.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/Hex.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/TransactedFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

  plat::LogWriter vlog("FileIdStore");

  // Bounds the retries when other writers keep replacing the file.
  const int maxLockAttempts = 100;

  void writeAll(plat::TransactedFile& out, const void* data, size_t length) {
    errno = 0;
    if (length && fwrite(data, 1, length, out.file()) != length)
      throw plat::SystemExceptionFmt("write(%s)", errno ? errno : EIO, out.tempPath());
  }

  // Opens the file at path read-write (created 0600) and holds its write
  // lock. A writer before us may have replaced the file while we waited:
  // then the lock is on a file nobody reads any more, so take the new one.
  void openLocked(const char* path, plat::FilePtr& file) {
    for (int attempt = 1;; attempt++) {
      int fd = plat::openNoInherit(path, O_RDWR | O_CREAT, 0600);
      if (fd < 0) throw plat::SystemExceptionFmt("fileOpen(%s)", errno, path);
      FILE* f = fdopen(fd, "r+b");
      if (!f) {
        int err = errno;
        close(fd);
        throw plat::SystemException("fdopen", err);
      }
      file.reset(f, true);
      plat::fileLock(file, true);
      struct stat held, current;
      if (fstat(fd, &held) != 0) throw plat::SystemExceptionFmt("fstat(%s)", errno, path);
      if (stat(path, &current) == 0 && current.st_dev == held.st_dev && current.st_ino == held.st_ino)
        return;
      if (attempt == maxLockAttempts) throw plat::SystemExceptionFmt("fileLock(%s)", EAGAIN, path);
    }
  }

}

namespace qnutil {

  FileIdStore::FileIdStore(const char* path_)
    : path(plat::strDup(path_)), lineOffset(0), value(nullptr) {}

  bool FileIdStore::readEntry(plat::FilePtr& file, bool* isComment) {
    lineOffset = plat::fileTell(file);
    value = nullptr;
    if (!file.readLine(line)) return false;
    *isComment = line.str()[0] == ';';
    if (!*isComment) {
      if (char* eq = line.buf() ? strchr(line.buf(), '=') : nullptr) {
        *eq = '\0';
        value = eq + 1;
      }
    }
    return true;
  }

  bool FileIdStore::findEntry(plat::FilePtr& file, const char* name) {
    bool isComment;
    while (readEntry(file, &isComment)) {
      if (!isComment && value && strcasecmp(line.str(), name) == 0)
        return true;
    }
    return false;
  }

  bool FileIdStore::get(const char* name, plat::MBuf<unsigned char>& out) {
    try {
      plat::FilePtr file(path, plat::FilePtr::Read, true);
      if (!findEntry(file, name)) return false;
      return plat::hexToBin(value, out);
    } catch (const plat::Exception& e) {
      vlog.debug("%s", e.str());
      return false;
    }
  }

  plat::String FileIdStore::findName(const plat::MBuf<unsigned char>& bytes) {
    try {
      plat::FilePtr file(path, plat::FilePtr::Read, true);
      plat::MBuf<unsigned char> decoded;
      bool isComment;
      while (readEntry(file, &isComment)) {
        if (isComment) continue;
        if (!value || !plat::hexToBin(value, decoded)) decoded.clear();
        if (decoded == bytes) return plat::strDup(line.str());
      }
    } catch (const plat::Exception& e) {
      vlog.debug("%s", e.str());
    }
    return plat::String();
  }

  void FileIdStore::set(const char* name, const plat::MBuf<unsigned char>& bytes) {
    // A line break would plant a further entry and a '=' would move the
    // split; a leading ';' would turn the entry into a comment.
    if (!name || strpbrk(name, "=\n\r") || name[0] == ';')
      throw plat::Exception("Invalid name for the identity store");

    // The first answer of a new user lands in a folder that may not exist.
    if (const char* slash = strrchr(path.get(), '/'))
      if (slash != path.get())
        plat::mkDirs(std::string(path.get(), slash).c_str(), true, false);

    plat::FilePtr file;
    openLocked(path, file);
    // Every entry of the name goes: one left behind (a file edited by hand)
    // would be what get finds instead of the new value.
    std::vector<std::pair<int64_t, int64_t>> cuts;
    while (findEntry(file, name)) cuts.push_back({lineOffset, plat::fileTell(file)});

    int64_t length = plat::fileLength(file);
    if (length < 0 || uint64_t(length) > SIZE_MAX / 2)
      throw plat::SystemExceptionFmt("fileLength(%s)", EFBIG, path.get());
    std::vector<char> content(static_cast<size_t>(length));
    plat::fileSeek(file, 0, SEEK_SET);
    errno = 0;
    if (!content.empty() && fread(content.data(), 1, content.size(), file) != content.size())
      throw plat::SystemExceptionFmt("read(%s)", ferror(file) && errno ? errno : EIO, path.get());
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut)
      content.erase(content.begin() + cut->first, content.begin() + cut->second);

    // Written whole under a temporary name and renamed over the file, so
    // readers see the old or the new file and never a part of either.
    plat::TransactedFile out(path, true, true);
    writeAll(out, content.data(), content.size());
    if (!bytes.empty()) {
      if (!content.empty() && content.back() != '\n')
        writeAll(out, "\n", 1);
      plat::String hex = plat::binToHex(bytes.length(), bytes.data());
      writeAll(out, name, strlen(name));
      writeAll(out, "=", 1);
      writeAll(out, hex.get(), strlen(hex.get()));
      writeAll(out, "\n", 1);
    }
    out.commit();
  }

}
