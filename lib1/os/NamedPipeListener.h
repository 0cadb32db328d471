#ifndef LIB1_OS_NAMEDPIPELISTENER_H
#define LIB1_OS_NAMEDPIPELISTENER_H

#include "lib1/os/UnixListener.h"

#include <memory>

namespace os {

  // The listener of the control and test-automation channels.
  class NamedPipeListener : public UnixListener {
  public:
    explicit NamedPipeListener(const char* path) : UnixListener(path, true, false, true) {}
    NamedPipeListener(const char* path, bool createParent, bool force, bool privateMode,
                      bool datagram = false)
      : UnixListener(path, createParent, force, privateMode, datagram) {}

    // A 0600 socket named as runtimeSocketPath names it in the effective
    // user's runtime directory, and only there when that directory is the
    // user's alone: anyone else who can write there could plant or take
    // over the socket. Throws when either cannot be had.
    static std::unique_ptr<NamedPipeListener> inRuntimeDir(const char* name, const char* app,
                                                           long long pid, int n);
  };

}

#endif
