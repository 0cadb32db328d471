/*
 * Binds a loopback TCP socket to a port the kernel picks, then keeps it listening or releases it
 * at once.
 */
#include "tests/support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zortest {

LoopbackPort::LoopbackPort(bool listening) {
  fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot take a loopback port");
  }
  port = std::to_string(ntohs(a.sin_port));
  // The port number is already saved; fd at -1 tells the destructor that there is nothing left to
  // close.
  if (!listening) {
    close(fd);
    fd = -1;
  }
}

LoopbackPort::~LoopbackPort() {
  if (fd >= 0) close(fd);
}

} // namespace zortest
