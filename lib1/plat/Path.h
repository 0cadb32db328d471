#ifndef LIB1_PLAT_PATH_H
#define LIB1_PLAT_PATH_H

#include "lib1/plat/String.h"

// Pure text operations on slash-separated paths; nothing here touches the
// file system.
namespace plat {

  bool isAbsolutePath(const char* path);
  // False only for the root "/" itself.
  bool isNonRootPath(const char* path);

  // Canonical form: single separators, no "." components, ".." folded
  // into its parent (dropped at the root, kept at the start of a relative
  // path), no trailing slash; "." for an empty result.
  String normalisePath(const char* path);

  // The directory part of the normalised path: "/" for the root and for a
  // name directly under it, "." for a single relative name, ".." for ".",
  // and one more ".." after a path that ends in "..".
  String dirName(const char* path);

  // The last component of the normalised path ("/" for the root, "." for a
  // relative path ending in ".."), without the suffix when it ends with it
  // and is longer.
  String baseName(const char* path, const char* suffix = nullptr);

}

#endif
