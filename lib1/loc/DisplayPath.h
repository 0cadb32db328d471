#ifndef LIB1_LOC_DISPLAYPATH_H
#define LIB1_LOC_DISPLAYPATH_H

#include "lib1/plat/DString.h"

namespace loc {

  // The path as shown to the user: with relativeToHome, a path below $HOME
  // loses the home part ("docs/a.txt"); "<error>" when it cannot be built.
  plat::DString displayPath(const char* path, bool relativeToHome);
  plat::String homeRelativePath(const char* path);

}

#endif
