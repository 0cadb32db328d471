#ifndef LIB1_OS_UNIXLISTENER_H
#define LIB1_OS_UNIXLISTENER_H

#include "lib1/io/FdListener.h"
#include "lib1/plat/String.h"
#include "lib1/plat/Timer.h"

#include <sys/socket.h>

namespace os {

  // Listens on a Unix-domain socket file. A path on which a live process
  // serves is refused ("name already bound"); a stale file is replaced.
  // The file's time stamp is renewed daily, so that cleaners of temporary
  // directories leave it alone, and the file goes with the listener.
  // Connections from processes of other users are closed unseen.
  class UnixListener : public io::FdListener {
  public:
    // privateMode: the file gets mode 0600, else 0666. createParent makes
    // a missing directory 0700.
    UnixListener(const char* path, bool createParent, bool force, bool privateMode,
                 bool datagram = false);
    ~UnixListener() override;

    // Throws "bind".
    static void bindUnderUmask(int fd, const struct sockaddr* address, socklen_t length,
                               bool privateMode);

    io::Io* accept() override;
    bool timerExpired(plat::Timer* timer) override;

    const char* getPath() const { return path.get(); }

  private:
    plat::String path;
    plat::Timer touchTimer;
  };

}

#endif
