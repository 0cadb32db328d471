/*
 * Feeds the file dialog with the entries of a local directory and judges whether a chosen path
 * could be written. A listing runs from beginListing() through repeated nextItem() calls until one
 * returns false; the open stream is the only state between them and is closed at the end, on a new
 * listing or on destruction. The path helpers below climb towards the root until they meet
 * something that exists.
 */
#include "lib2/ui/DirBrowser.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Path.h"
#include "lib2/ui/MessageCatalogue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  // 0 when path can be written (a folder: files made in it), or is missing
  // below the nearest existing folder above it that can; else the errno
  // that says why not.
  int writeError(const char* path, bool folder) {
    if (!path || !*path) return ENOENT;
    struct stat st;
    if (stat(path, &st) != 0) {
      // Only a missing path sends the question upwards: for /a/b/c with just /a existing, /a/b is
      // asked next and /a decides. Other errors, such as a forbidden folder on the way, are the
      // answer themselves.
      if (errno != ENOENT) return errno;
      plat::String parent = plat::dirName(path);
      // dirName() giving back its argument means there is nothing higher, which ends the
      // recursion.
      return strcmp(parent, path) == 0 ? ENOENT : writeError(parent, folder);
    }
    if (folder && !S_ISDIR(st.st_mode)) return ENOTDIR;
    return access(path, folder ? W_OK | X_OK : W_OK) == 0 ? 0 : errno;
  }

}

namespace ui {

  namespace {
    const MessageCatalogue catalogue;
  }

  DirBrowser::~DirBrowser() { closeStream(); }

  void DirBrowser::closeStream() {
    if (stream) closedir(stream);
    stream = nullptr;
  }

  void DirBrowser::beginListing() {
    closeStream();
    const char* dir = directory.get() ? directory.get() : "";
    stream = opendir(dir);
    if (stream) return;
    // Saved at once, since formatting the message may change errno.
    int err = errno;
    plat::String what = plat::formatStrings(PLAT_RAW_TEXT("ui_dirbrowser_cannot_list"), {dir});
    throw plat::SystemException(what.get(), err);
  }

  bool DirBrowser::nextItem(plat::String* name, bool* isDir) {
    while (stream) {
      struct dirent* e = readdir(stream);
      if (!e) break;
      const char* n = e->d_name;
      if (strcmp(n, ".") == 0) continue;
      // The parent entry passes the hidden-name filter, so the user can still go up.
      if (n[0] == '.' && strcmp(n, "..") != 0 && !(flags & ShowHidden)) continue;
      bool d = plat::isDirectory(joinPath(directory, n));
      if (!d && !(flags & ListFiles)) continue;
      *name = plat::String(n);
      *isDir = d;
      return true;
    }
    closeStream();
    return false;
  }

  void DirBrowser::setDirectory(const char* dir) {
    try {
      plat::String real = plat::realPath(dir);
      TreeBrowser::setDirectory(real);
    } catch (plat::Exception&) {
      // An unresolvable name is kept as given, so that beginListing() can report it.
      TreeBrowser::setDirectory(dir);
    }
  }

  bool DirBrowser::isAcceptable(const std::vector<plat::String>& paths) {
    if (!(flags & RequireWritable)) return true;
    for (const plat::String& p : paths)
      if (!isWritablePath(p)) return false;
    return true;
  }

  const char* homeFolder() {
    const char* home = getenv("HOME");
    return home && *home ? home : "/";
  }

  int folderWriteError(const char* path) { return writeError(path, true); }

  plat::String nearestFolder(const char* path) {
    const char* start = path && plat::isAbsolutePath(path) ? path : homeFolder();
    // Starting from a normalised absolute path, the climb below ends at "/" at the latest.
    std::string p = plat::isAbsolutePath(start) ? plat::normalisePath(start).get() : "/";
    while (p != "/" && !plat::isDirectory(p.c_str())) p = plat::dirName(p.c_str()).get();
    return plat::String(p.c_str());
  }

  bool isWritablePath(const char* path) {
    try {
      return writeError(path, false) == 0;
    } catch (plat::Exception&) {
      return false;
    }
  }

}
