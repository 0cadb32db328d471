/*
 * Stores a browser's directory and joins paths. Any choice is acceptable unless a subclass
 * overrides isAcceptable.
 */
#include "lib2/ui/TreeBrowser.h"

#include <cstring>
#include <string>

namespace ui {

  void TreeBrowser::setDirectory(const char* dir) {
    if (directory.get() && dir && strcmp(directory, dir) == 0) return;
    directory = plat::String(dir);
  }

  bool TreeBrowser::isAcceptable(const std::vector<plat::String>&) { return true; }

  // "/a" and "/a/" with "b" both give "/a/b"; a null or empty dir gives "/b".
  plat::String joinPath(const char* dir, const char* name) {
    if (name[0] == '/') return plat::String(name);
    std::string s(dir ? dir : "");
    if (s.empty() || s.back() != '/') s += '/';
    s += name;
    return plat::String(s.c_str());
  }

}
