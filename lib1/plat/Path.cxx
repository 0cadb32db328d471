/*
 * Splits a path into an absolute flag and a list of names, folding "." and ".." on the way, and
 * builds the results from that list. The folding is purely textual, so a symbolic link before ".."
 * is not followed.
 */
#include "lib1/plat/Path.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

  struct Parts {
    bool absolute = false;
    std::vector<std::string> names;
  };

  Parts split(const char* path) {
    Parts p;
    if (!path) path = "";
    p.absolute = path[0] == '/';
    const char* s = path;
    while (*s) {
      while (*s == '/') s++;
      const char* e = s;
      while (*e && *e != '/') e++;
      // The name is empty after a trailing slash, as in "a/", and is then skipped.
      std::string name(s, e - s);
      s = e;
      if (name.empty() || name == ".") continue;
      if (name == "..") {
        // "a/../../b" becomes "../b", while "/../b" becomes "/b"; so ".." can only stand at the
        // front of a relative list.
        if (!p.names.empty() && p.names.back() != "..") p.names.pop_back();
        else if (!p.absolute) p.names.push_back(name);
        continue;
      }
      p.names.push_back(name);
    }
    return p;
  }

  std::string join(const Parts& p, size_t count) {
    std::string out = p.absolute ? "/" : "";
    for (size_t i = 0; i < count; i++) {
      if (i) out += '/';
      out += p.names[i];
    }
    if (out.empty()) out = ".";
    return out;
  }

}

namespace plat {

  bool isAbsolutePath(const char* path) { return path && path[0] == '/'; }

  bool isNonRootPath(const char* path) { return !path || strcmp(path, "/") != 0; }

  String normalisePath(const char* path) {
    Parts p = split(path);
    return String(join(p, p.names.size()).c_str());
  }

  String dirName(const char* path) {
    Parts p = split(path);
    if (p.names.empty()) return String(p.absolute ? "/" : "..");
    if (p.names.back() == "..") {
      p.names.push_back("..");
      return String(join(p, p.names.size()).c_str());
    }
    // With a single name the count is 0, and join supplies "/" or ".".
    return String(join(p, p.names.size() - 1).c_str());
  }

  String baseName(const char* path, const char* suffix) {
    Parts p = split(path);
    if (p.names.empty()) return String(p.absolute ? "/" : ".");
    std::string name = p.names.back();
    if (name == "..") return String(".");
    size_t slen = suffix ? strlen(suffix) : 0;
    // The strict comparison keeps ".txt" whole for the suffix ".txt", so the result is never
    // empty.
    if (slen && name.size() > slen && name.compare(name.size() - slen, slen, suffix) == 0)
      name.resize(name.size() - slen);
    return String(name.c_str());
  }

}
