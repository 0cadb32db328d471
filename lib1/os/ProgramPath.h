#ifndef LIB1_OS_PROGRAMPATH_H
#define LIB1_OS_PROGRAMPATH_H

#include "lib1/plat/String.h"

// Where the running program lives, and companion programs beside it.
namespace os {

  // Looks argument 0 up as a command and keeps the result (null when it
  // cannot be found). Called once at start-up, before the other two.
  void setProgramPath(const char* argv0);

  // With a null path, the program's own path. A relative path is first
  // tried beside the program, then looked up (through PATH when
  // searchPath is set). With required, a null result throws "%s does not
  // exist or is not executable" with ENOENT.
  plat::String programPath(const char* path, bool required, bool searchPath);
  // The directory part of programPath's result; null stays null.
  plat::String programDir(const char* path, bool required, bool searchPath);

}

#endif
