#ifndef LIB1_OS_INHERITEDFD_H
#define LIB1_OS_INHERITEDFD_H

namespace io { class Io; }

namespace os {

  // A connection that owns a descriptor this process was started with,
  // made close-on-exec: os::UnixIo for a Unix-domain stream socket,
  // io::TcpIo for a TCP socket, io::FdIo for anything else.
  io::Io* wrapInheritedFd(int fd);

}

#endif
