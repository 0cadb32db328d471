/*
 * Turns a descriptor the process was started with into the connection type that suits it, by
 * asking the kernel what it is.
 */
#include "lib1/os/InheritedFd.h"

#include "lib1/io/SocketUtil.h"
#include "lib1/io/TcpIo.h"
#include "lib1/os/UnixIo.h"

#include <sys/socket.h>

namespace os {

  io::Io* wrapInheritedFd(int fd) {
    io::setInheritable(fd, false, false);
    struct sockaddr_storage addr;
    socklen_t len = sizeof(addr);
    int type = 0;
    socklen_t typeLen = sizeof(type);
    // getsockname fails for anything that is not a socket.
    bool isSocket = getsockname(fd, reinterpret_cast<struct sockaddr*>(&addr), &len) == 0 &&
                    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) == 0;
    if (isSocket && type == SOCK_STREAM) {
      // With a zero length no address was filled in, so ss_family must not be read.
      if (len == 0 || addr.ss_family == AF_UNIX) return new UnixIo(nullptr, fd);
      if (addr.ss_family == AF_INET || addr.ss_family == AF_INET6)
        return new io::TcpIo(fd, true, false);
    }
    return new io::FdIo(fd, true, false, -1, -1, true);
  }

}
