#ifndef LIB1_OS_NAMEDPIPELISTENER_H
#define LIB1_OS_NAMEDPIPELISTENER_H

#include "lib1/os/UnixListener.h"

namespace os {

  // The listener of the control and test-automation channels.
  class NamedPipeListener : public UnixListener {
  public:
    explicit NamedPipeListener(const char* path) : UnixListener(path, true, false, true) {}
    NamedPipeListener(const char* path, bool createParent, bool force, bool privateMode,
                      bool datagram = false)
      : UnixListener(path, createParent, force, privateMode, datagram) {}
  };

}

#endif
