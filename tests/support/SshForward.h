#ifndef TESTS_SUPPORT_SSHFORWARD_H
#define TESTS_SUPPORT_SSHFORWARD_H

#include "tests/support/ScratchDir.h"

#include <string>
#include <sys/types.h>

namespace zortest {

class TcpLine;

// A real SSH port forward across a line, as a user makes one: the SSH
// daemon in the line's server namespace, listening on the line's far end,
// and `ssh -N -L` on the client's side, forwarding a port on 127.0.0.1 to
// a server beside the daemon. The host and client keys are made for each
// forward in a scratch folder; the client checks the host's key against
// the one made and logs in with its own key only. Both programs go with
// the forward (and with the test program, however it ends). Needs root,
// as the line does; see available().
//
//   zortest::SshForward ssh(line, server.port());
//   ... connect to 127.0.0.1, port ssh.port() ...
class SshForward {
public:
  // Whether the SSH daemon, client and key maker are installed; what is
  // missing when they are not.
  static bool available(std::string* why);

  // Throws std::runtime_error, with the programs' logs, when the forward
  // does not come up.
  SshForward(const TcpLine& line, int serverPort);
  ~SshForward();
  SshForward(const SshForward&) = delete;
  SshForward& operator=(const SshForward&) = delete;

  int port() const { return port_; }

private:
  void stop();
  std::string logs() const;

  ScratchDir dir_{"zorSsh"};
  pid_t daemon_ = -1;
  pid_t client_ = -1;
  int port_ = 0;
};

} // namespace zortest

#endif
