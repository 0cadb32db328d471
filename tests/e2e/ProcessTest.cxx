#include <gtest/gtest.h>

#include "tests/e2e/Process.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

  bool writeByte(int fd, char c) { return write(fd, &c, 1) == 1; }

  char readByte(int fd) {
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : 0;
  }

  // Whether a server answers on the port (of loopback, or host) with its
  // greeting.
  bool greets(const std::string& port, const std::string& host = "127.0.0.1") {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    char greeting[12] = {};
    size_t got = 0;
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
      for (ssize_t n; got < sizeof(greeting) && (n = read(s, greeting + got, sizeof(greeting) - got)) > 0;)
        got += static_cast<size_t>(n);
    }
    close(s);
    return got == sizeof(greeting) && memcmp(greeting, "RFB 003.008\n", 12) == 0;
  }

  void noteHangUp(int) {}

}

// A run started from a shell that then exits (a job left in the
// background) while a test holds its program stopped, as the line-speed
// bench does: the kernel hangs up and continues the process group the shell
// leaves orphaned. A program of the test must not be in it, or it ends in
// the middle of the test (the viewer with status 1, handling the hang-up).
TEST(Process, OutlivesItsStarterGroupBeingOrphanedWhileItIsStopped) {
  int toTest[2], toRun[2];
  ASSERT_EQ(0, pipe(toTest));
  ASSERT_EQ(0, pipe(toRun));
  // The shell: leader of a group of its own, as a job is.
  pid_t shell = fork();
  ASSERT_LE(0, shell);
  if (shell == 0) {
    setpgid(0, 0);
    pid_t run = fork();
    if (run < 0) _exit(1);
    if (run == 0) {
      // The test program, in the shell's group: it outlives the hang-up to
      // report on its program, which takes the default action after exec.
      signal(SIGHUP, noteHangUp);
      char result = 'x';
      {
        e2e::ServerProcess server({});
        int status = 0;
        if (!server.port.empty() && kill(server.process->pid, SIGSTOP) == 0 &&
            waitpid(server.process->pid, &status, WUNTRACED) == server.process->pid && WIFSTOPPED(status) &&
            writeByte(toTest[1], 's') && readByte(toRun[0]) == 'g') {
          kill(server.process->pid, SIGCONT);
          result = greets(server.port) ? 'y' : 'n';
        }
      }
      writeByte(toTest[1], result);
      _exit(0);
    }
    // Waits to be killed, so that it ends while the program is stopped.
    pause();
    _exit(0);
  }
  close(toTest[1]);
  close(toRun[0]);
  char stopped = readByte(toTest[0]);
  kill(shell, SIGKILL);
  waitpid(shell, nullptr, 0);
  char answer = 0;
  if (stopped == 's' && writeByte(toRun[1], 'g')) answer = readByte(toTest[0]);
  close(toTest[0]);
  close(toRun[1]);
  ASSERT_EQ('s', stopped) << "the program was not started and stopped";
  EXPECT_EQ('y', answer) << "the program ended on the hang-up";
}

// The server program started in a line's namespace greets a viewer's
// address across the line (directly or through its tunnel), and nobody on
// the test's own loopback.
TEST(ServerProcess, RunsAcrossALine) {
  std::string why;
  if (!zortest::TcpLine::available(&why)) GTEST_SKIP() << why;
  for (bool tunnel : {false, true}) {
    SCOPED_TRACE(tunnel ? "through the tunnel" : "directly");
    zortest::TcpLine::Config config{8000, 20};
    config.tunnel = tunnel;
    zortest::TcpLine line(config);
    e2e::ServerProcess server({}, line);
    const std::string address = server.address();
    const size_t colons = address.find("::");
    ASSERT_NE(std::string::npos, colons) << address;
    EXPECT_EQ(line.clientAddress(), address.substr(0, colons));
    EXPECT_TRUE(greets(address.substr(colons + 2), line.clientAddress())) << address;
    if (!tunnel) {
      EXPECT_FALSE(greets(server.port));
    }
  }
}
