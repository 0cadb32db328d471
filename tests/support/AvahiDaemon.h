#ifndef TESTS_SUPPORT_AVAHIDAEMON_H
#define TESTS_SUPPORT_AVAHIDAEMON_H

#include "tests/support/ScratchDir.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace zortest {

// A private system message bus on a socket of its own, pointed to by
// DBUS_SYSTEM_BUS_ADDRESS while the fixture lives, and (unless asked not
// to) an mDNS daemon on it: its own configuration, no chroot, no privilege
// drop, in a private mount and network namespace (its own /run and
// loopback interface; needs root), so that daemons of other test programs
// on the machine never meet it. Both are stopped on destruction.
class AvahiDaemon {
public:
  // Throws std::runtime_error when the bus or the daemon does not come up.
  explicit AvahiDaemon(bool withDaemon = true);
  ~AvahiDaemon();
  AvahiDaemon(const AvahiDaemon&) = delete;
  AvahiDaemon& operator=(const AvahiDaemon&) = delete;

  // One service published with the daemon's own tool, withdrawn when it is
  // destroyed.
  class Publisher {
  public:
    Publisher(pid_t pid, int fd) : pid(pid), fd(fd) {}
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;
    pid_t pid;
    int fd;
  };
  // Returns once the daemon has established the name.
  std::unique_ptr<Publisher> publish(const std::string& name, const std::string& type, int port);

  // The host name the daemon publishes ("name.local").
  const std::string& hostName() const { return hostName_; }

private:
  void shutdown();

  ScratchDir dir_;
  pid_t bus_ = -1;
  pid_t daemon_ = -1;
  // Kept open while the programs run: they would die writing to a closed
  // pipe.
  int busOutput_ = -1;
  int daemonOutput_ = -1;
  std::string socket_;
  std::string hostName_;
  std::string savedAddress_;
  bool hadAddress_ = false;
};

} // namespace zortest

#endif
