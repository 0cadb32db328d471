/*
 * Builds a listener on a private socket in the runtime directory, which is made and checked before
 * the path is used.
 */
#include "lib1/os/NamedPipeListener.h"

#include "lib1/os/RuntimeDir.h"
#include "lib1/plat/DString.h"

namespace os {

  std::unique_ptr<NamedPipeListener> NamedPipeListener::inRuntimeDir(const char* name,
                                                                     const char* app,
                                                                     long long pid, int n) {
    makeRuntimeDir();
    plat::DString path;
    runtimeSocketPath(path, name, nullptr, app, pid, n);
    // No parent is created here, since makeRuntimeDir has already done that or thrown.
    return std::unique_ptr<NamedPipeListener>(new NamedPipeListener(path.str(), false, false, true));
  }

}
