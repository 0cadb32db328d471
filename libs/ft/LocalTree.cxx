/*
 * Creates, checks, opens and removes folders below one root through open descriptors instead of
 * path strings. Each method that takes a path splits it into names and hands them to openFolder,
 * which goes down one level at a time from a duplicate of the root descriptor. Folders made on the
 * way are noted in made, while the modes asked for wait in folders until finish applies them.
 * removeEmpty moves entries from folders to removed, and restore brings them back.
 */
#include "libs/ft/LocalTree.h"

#include "lib1/plat/Exception.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  // "a/b" gives "a" and "b", and an empty string gives one empty name. The result thus has at
  // least one name, and callers use back() and size() - 1 unchecked.
  std::vector<std::string> split(const std::string& rel) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
      size_t slash = rel.find('/', start);
      names.push_back(rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) return names;
      start = slash + 1;
    }
  }

  // O_NOFOLLOW covers only the last part of a path, so name must be a single name for links to be
  // refused at every level.
  int openChild(int parent, const char* name) {
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }

  class Fd {
  public:
    explicit Fd(int fd) : fd(fd) {}
    ~Fd() { if (fd >= 0) close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() { int r = fd; fd = -1; return r; }
    int fd;
  };

}

namespace ft {

  LocalTree::LocalTree(const char* root)
    : rootFd(open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (rootFd < 0) throw plat::SystemException("open", errno);
  }

  LocalTree::~LocalTree() { close(rootFd); }

  int LocalTree::openFolder(const std::vector<std::string>& names, size_t count, bool create) {
    // The walk closes each folder it leaves, so it starts on a duplicate to keep rootFd open. A
    // count of 0 returns that duplicate.
    Fd fd(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (fd.fd < 0) throw plat::SystemException("dup", errno);
    for (size_t i = 0; i < count; i++) {
      const char* name = names[i].c_str();
      int next = openChild(fd.fd, name);
      if (next < 0 && errno == ENOENT) {
        if (!create) return -1;
        // A new folder is noted after its parents, which lets removeEmpty go backwards. On EEXIST
        // something took the name in between: it is opened like any other but not noted.
        if (mkdirat(fd.fd, name, 0700) == 0) {
          std::string rel;
          for (size_t j = 0; j <= i; j++) rel += (j ? "/" : "") + names[j];
          made.push_back(rel);
        } else if (errno != EEXIST) {
          throw plat::SystemException("mkdir", errno);
        }
        next = openChild(fd.fd, name);
      }
      // ELOOP or ENOTDIR: a link or a file where a folder must be.
      if (next < 0) throw plat::SystemException("open", errno);
      close(fd.fd);
      fd.fd = next;
    }
    return fd.release();
  }

  bool LocalTree::exists(const std::string& rel) {
    std::vector<std::string> names = split(rel);
    Fd parent(openFolder(names, names.size() - 1, false));
    if (parent.fd < 0) return false;
    struct stat st;
    // The link itself is looked at, so one that points nowhere still counts as existing.
    if (fstatat(parent.fd, names.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == ENOENT) return false;
    throw plat::SystemException("stat", errno);
  }

  void LocalTree::makeFolder(const std::string& rel, mode_t mode) {
    std::vector<std::string> names = split(rel);
    Fd folder(openFolder(names, names.size(), true));
    folders.emplace_back(rel, mode);
  }

  int LocalTree::openParent(const std::string& rel, std::string* leaf) {
    std::vector<std::string> names = split(rel);
    *leaf = names.back();
    return openFolder(names, names.size() - 1, true);
  }

  void LocalTree::finish() {
    // A folder that loses its search right must come after all below it.
    std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
      // "a/b" has one slash and comes before "a", which has none.
      return std::count(a.first.begin(), a.first.end(), '/') >
             std::count(b.first.begin(), b.first.end(), '/');
    });
    for (auto it = folders.begin(); it != folders.end(); ++it) {
      std::vector<std::string> names = split(it->first);
      Fd folder(openFolder(names, names.size(), false));
      if (folder.fd < 0) throw plat::SystemException("open", ENOENT);
      if (fchmod(folder.fd, it->second) != 0) throw plat::SystemException("setAttributes", errno);
    }
    folders.clear();
  }

  void LocalTree::removeEmpty() {
    // Erasing entry i shifts only the later entries, already visited, so counting down skips none.
    for (size_t i = made.size(); i-- > 0;) {
      std::vector<std::string> names = split(made[i]);
      int parent;
      try {
        parent = openFolder(names, names.size() - 1, false);
      } catch (plat::Exception&) {
        continue;
      }
      if (parent < 0) {
        made.erase(made.begin() + static_cast<long>(i));
        continue;
      }
      // Never through a link: one in its place is not removed (ENOTDIR).
      int result = unlinkat(parent, names.back().c_str(), AT_REMOVEDIR);
      // Saved first, because close may change errno.
      int error = errno;
      close(parent);
      if (result != 0 && error != ENOENT) continue;
      auto mine = std::find_if(folders.begin(), folders.end(),
                               [&](const std::pair<std::string, mode_t>& f) { return f.first == made[i]; });
      if (mine != folders.end()) {
        removed.push_back(*mine);
        folders.erase(mine);
      }
      made.erase(made.begin() + static_cast<long>(i));
    }
  }

  void LocalTree::restore() {
    // Taken deepest first: made again parents first, and kept for a next
    // try when one fails.
    while (!removed.empty()) {
      std::pair<std::string, mode_t> folder = removed.back();
      // This also enters the folder in folders again, so finish gives it its mode.
      makeFolder(folder.first, folder.second);
      removed.pop_back();
    }
  }

}
