/*
 * Shortens paths for display by cutting off the home directory, and turns an exception while doing
 * so into a fixed text.
 */
#include "lib1/loc/DisplayPath.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace loc {

  plat::String homeRelativePath(const char* path) {
    if (!path) return plat::String();
    const char* env = getenv("HOME");
    std::string home = env ? env : "";
    // The closing slash keeps "/home/u" from matching "/home/u2/x".
    if (!home.empty() && home != "/" && home.back() != '/') home += '/';
    size_t len = strlen(path);
    // The home directory itself, being no longer than the prefix, is shown in full.
    if (home.empty() || len <= home.size() || strncmp(path, home.c_str(), home.size()) != 0)
      return plat::String(path);
    size_t slashes = 0;
    for (char c : home)
      if (c == '/') slashes++;
    // Skips as many slashes as home has: three for "/home/u/".
    const char* p = path;
    for (; *p && slashes; p++)
      if (*p == '/') slashes--;
    return plat::String(p);
  }

  plat::DString displayPath(const char* path, bool relativeToHome) {
    plat::DString out;
    try {
      if (!relativeToHome) {
        out.append(path ? path : "");
      } else {
        plat::String shown = homeRelativePath(path);
        out.append(shown.get() ? shown.get() : "");
      }
    } catch (plat::Exception&) {
      out.clear();
      out.append("<error>");
    }
    return out;
  }

}
