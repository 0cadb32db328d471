#ifndef TESTS_LIB1_IO_LOOPBACK_H
#define TESTS_LIB1_IO_LOOPBACK_H

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/Io.h"
#include "lib1/io/IoConnector.h"
#include "lib1/io/IpInfo.h"

#include "tests/support/Wait.h"

#include <functional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A listening socket on a loopback address with a port of the kernel's
// choice; closed on destruction.
struct LoopbackListener {
  explicit LoopbackListener(const char* address = "127.0.0.1") {
    fd = io::IpInfo::parseNumeric(address, 0).bindSocket(SOCK_STREAM);
    if (listen(fd, 8) != 0) {
      close(fd);
      fd = -1;
      return;
    }
    port = io::IpInfo(fd, true).port();
  }
  ~LoopbackListener() { if (fd >= 0) close(fd); }
  int fd = -1;
  int port = 0;
};

// A loopback port on which nothing listens: bound and closed again.
inline int refusedPort(const char* address = "127.0.0.1") {
  int fd = io::IpInfo::parseNumeric(address, 0).bindSocket(SOCK_STREAM);
  int port = io::IpInfo(fd, true).port();
  close(fd);
  return port;
}

// Records what a connector reports.
struct Receiver : io::IoConnected {
  ~Receiver() override { if (io) io->shutdown(false, false); }
  void connected(io::IoConnector* c, io::Io* i) override {
    calls++;
    from = c;
    io = i;
    if (then) then();
  }
  void connectFailed(io::IoConnector* c, const plat::Exception& e) override {
    calls++;
    from = c;
    error = e.str();
    type = e.typeName();
    const plat::SystemException* se = dynamic_cast<const plat::SystemException*>(&e);
    systemError = se ? se->error : 0;
    if (then) then();
  }
  int calls = 0;
  io::IoConnector* from = nullptr;
  io::Io* io = nullptr;
  std::string error, type;
  int systemError = 0;
  std::function<void()> then;
};

// Runs passes of the dispatcher until done.
inline bool runUntil(io::FdSelectManager& mgr, const std::function<bool()>& done) {
  return zortest::waitUntil(done, [&] { mgr.wait(10); });
}

#endif
