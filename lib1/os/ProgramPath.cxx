/*
 * Remembers where the running program was found and resolves other programs relative to it.
 * setProgramPath must run first: until then ownPath is null, and relative paths skip the try
 * beside the program.
 */
#include "lib1/os/ProgramPath.h"

#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/Path.h"

#include <cerrno>

namespace {

  plat::String ownPath;

}

namespace os {

  void setProgramPath(const char* argv0) {
    ownPath = argv0 ? findInPath(argv0, true) : plat::String();
  }

  plat::String programPath(const char* path, bool required, bool searchPath) {
    plat::String result;
    if (!path) {
      result = ownPath;
    } else if (!plat::isAbsolutePath(path) && !ownPath.isNull()) {
      // With ownPath /opt/x/bin/app, the path "tool" is tried as /opt/x/bin/tool. PATH is not
      // searched for this one, and only a miss goes on to the general lookup.
      plat::DString beside(plat::DString::Fmt(), "%s/%s", plat::dirName(ownPath).get(), path);
      result = findInPath(beside.str(), false);
      if (result.isNull()) result = findInPath(path, searchPath);
    } else {
      result = findInPath(path, searchPath);
    }
    if (result.isNull() && required)
      throw plat::SystemExceptionFmt("%s does not exist or is not executable", ENOENT,
                                     path ? path : "program");
    return result;
  }

  plat::String programDir(const char* path, bool required, bool searchPath) {
    plat::String program = programPath(path, required, searchPath);
    if (program.isNull()) return program;
    return plat::dirName(program);
  }

}
