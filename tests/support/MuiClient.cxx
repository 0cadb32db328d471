#include "tests/support/MuiClient.h"

#include "tests/support/Wait.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zortest {

MuiClient::MuiClient(const std::string& socketPath) {
  fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
  if (fd >= 0 && connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    fd = -1;
  }
}

MuiClient::~MuiClient() {
  if (fd >= 0) close(fd);
}

std::string MuiClient::socketPathFor(pid_t pid, uid_t uid, const std::string& base) {
  return base + "/.zor-" + std::to_string(uid) + "/zorviewer.MuiComms." + std::to_string(pid);
}

std::string MuiClient::command(const std::string& line) { return sendRaw(line + "\n"); }

std::string MuiClient::sendRaw(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return closed();
    done += static_cast<size_t>(n);
  }
  return readReply();
}

std::string MuiClient::readReply() {
  // A reply ends at its first empty line, except that the reply holding
  // only an empty line ("dialogs" with none open) reads "\n\n". The viewer
  // writes each reply whole at once, so what has arrived of one is all of it.
  for (;;) {
    size_t end = std::string::npos;
    if (pending.compare(0, 2, "\n\n") == 0)
      end = 1;
    else if (pending == "\n")
      end = 0;
    else if ((end = pending.find("\n\n")) != std::string::npos)
      end += 1;
    if (end != std::string::npos) {
      std::string reply = pending.substr(0, end);
      pending.erase(0, end + 1);
      return reply;
    }
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(kEventDeadline.count())) != 1) return closed();
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return closed();
    pending.append(buf, static_cast<size_t>(n));
  }
}

std::string MuiClient::closed() {
  if (fd >= 0 && onClosed) {
    std::function<void()> tell;
    tell.swap(onClosed);
    tell();
  }
  return "<closed>";
}

} // namespace zortest
