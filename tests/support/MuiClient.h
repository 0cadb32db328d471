#ifndef TESTS_SUPPORT_MUICLIENT_H
#define TESTS_SUPPORT_MUICLIENT_H

#include <functional>
#include <string>
#include <sys/types.h>

namespace zortest {

// A test program's end of the viewer's test-automation channel: one
// command line out, its reply read up to the closing empty line.
class MuiClient {
public:
  // Connects at once; connected() tells whether that worked.
  explicit MuiClient(const std::string& socketPath);
  // Takes over a descriptor already connected to the channel.
  explicit MuiClient(int connectedFd) : fd(connectedFd) {}
  ~MuiClient();
  MuiClient(const MuiClient&) = delete;
  MuiClient& operator=(const MuiClient&) = delete;

  // The channel socket of the viewer process pid run by user uid, under the
  // runtime base directory base.
  static std::string socketPathFor(pid_t pid, uid_t uid, const std::string& base = "/tmp");

  bool connected() const { return fd >= 0; }
  // Sends line and a line feed; the reply without its closing empty line
  // ("" for an empty reply), or "<closed>" when the channel ends first.
  std::string command(const std::string& line);
  // The bytes as they stand, then the reply as command() reads it.
  std::string sendRaw(const std::string& bytes);
  std::string readReply();

  int fd = -1;
  // Told once when a connected channel ends or leaves a command unanswered.
  std::function<void()> onClosed;

private:
  std::string closed();

  // Bytes of replies read ahead.
  std::string pending;
};

} // namespace zortest

#endif
