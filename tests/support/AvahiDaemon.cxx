#include "tests/support/AvahiDaemon.h"
#include "tests/support/Spawn.h"
#include "tests/support/Wait.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zortest {

namespace {

constexpr int kStartTimeoutMs = static_cast<int>(kEventDeadline.count());

// Starts args[0] with its standard output and error on a pipe whose read
// end is returned in outFd.
pid_t startWithOutput(std::vector<std::string> args, int& outFd)
{
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) < 0)
    throw std::runtime_error(std::string("pipe: ") + strerror(errno));
  SpawnSetup setup;
  setup.args = std::move(args);
  setup.out = setup.err = fds[1];
  // A test that dies leaves no daemon behind.
  setup.deathSignal = SIGTERM;
  pid_t pid;
  try {
    pid = spawn(setup);
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  close(fds[1]);
  outFd = fds[0];
  return pid;
}

// Reads fd until a line holding marker arrives; false at the end of the
// output or after the time-out. text receives what was read.
bool waitForLine(int fd, const std::string& marker, std::string& text)
{
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  for (;;) {
    if (text.find(marker) != std::string::npos)
      return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd pfd{fd, POLLIN, 0};
    int n = poll(&pfd, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    char buf[512];
    ssize_t got = read(fd, buf, sizeof(buf));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    text.append(buf, static_cast<size_t>(got));
  }
}

void stop(pid_t pid)
{
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  for (int waited = 0; waited < 5000; waited += 10) {
    pid_t r = waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD))
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

} // namespace

AvahiDaemon::AvahiDaemon(bool withDaemon) : dir_("zorAvahi")
{
  // The client library reads the bus address once per process, so every
  // bus of one test process listens on the same path.
  std::string socket = "/tmp/zorAvahiBus." + std::to_string(getpid());
  unlink(socket.c_str());
  socket_ = socket;
  dir_.write("bus.conf",
             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig>\n"
             "  <type>system</type>\n"
             "  <listen>unix:path=" + socket + "</listen>\n"
             "  <auth>EXTERNAL</auth>\n"
             "  <policy context=\"default\">\n"
             "    <allow user=\"*\"/>\n"
             "    <allow own=\"*\"/>\n"
             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
             "    <allow eavesdrop=\"true\"/>\n"
             "  </policy>\n"
             "  <includedir>/usr/share/dbus-1/system.d</includedir>\n"
             "</busconfig>\n");
  dir_.write("avahi.conf",
             "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
             "ratelimit-interval-usec=0\n"
             "[wide-area]\nenable-wide-area=no\n"
             "[publish]\npublish-hinfo=no\npublish-workstation=no\n");

  const char* old = getenv("DBUS_SYSTEM_BUS_ADDRESS");
  hadAddress_ = old != nullptr;
  if (old)
    savedAddress_ = old;

  bus_ = startWithOutput({"dbus-daemon", "--config-file=" + dir_.at("bus.conf"), "--nofork",
                "--print-address=1"},
               busOutput_);
  std::string text;
  if (!waitForLine(busOutput_, "\n", text)) {
    shutdown();
    throw std::runtime_error("dbus-daemon did not start: " + text);
  }
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
  if (!withDaemon)
    return;

  // The daemon keeps its pid file and socket in /run/avahi-daemon and
  // speaks mDNS on the loopback interface, both shared by every program on
  // the machine: it gets a /run and a network of its own, so that another
  // test run's daemon neither stops it from starting nor sees its services.
  // unshare and sh exec into the daemon, which keeps the pid.
  const std::string script = "ip link set lo up && mount -t tmpfs tmpfs /run && "
                             "exec avahi-daemon --no-drop-root --no-chroot --no-rlimits -f \"$0\"";
  daemon_ = startWithOutput({"unshare", "--net", "--mount", "--propagation", "private", "sh", "-c", script,
                   dir_.at("avahi.conf")},
                  daemonOutput_);
  text.clear();
  const std::string marker = "Host name is ";
  size_t at = std::string::npos;
  if (waitForLine(daemonOutput_, ". Local service cookie", text))
    at = text.find(marker);
  if (at == std::string::npos) {
    shutdown();
    throw std::runtime_error("avahi-daemon did not start: " + text);
  }
  // "Host name is NAME. Local service cookie is N."
  size_t start = at + marker.size();
  hostName_ = text.substr(start, text.find(". Local service cookie", start) - start);
}

AvahiDaemon::~AvahiDaemon()
{
  shutdown();
}

void AvahiDaemon::shutdown()
{
  stop(daemon_);
  daemon_ = -1;
  if (daemonOutput_ >= 0)
    close(daemonOutput_);
  daemonOutput_ = -1;
  stop(bus_);
  bus_ = -1;
  if (busOutput_ >= 0)
    close(busOutput_);
  busOutput_ = -1;
  if (!socket_.empty())
    unlink(socket_.c_str());
  if (hadAddress_)
    setenv("DBUS_SYSTEM_BUS_ADDRESS", savedAddress_.c_str(), 1);
  else
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

std::unique_ptr<AvahiDaemon::Publisher> AvahiDaemon::publish(const std::string& name,
                                                             const std::string& type, int port)
{
  int fd = -1;
  pid_t pid = startWithOutput({"avahi-publish", "-s", name, type, std::to_string(port)}, fd);
  std::unique_ptr<Publisher> publisher(new Publisher(pid, fd));
  std::string text;
  if (!waitForLine(fd, "Established under name", text))
    throw std::runtime_error("avahi-publish failed: " + text);
  return publisher;
}

AvahiDaemon::Publisher::~Publisher()
{
  stop(pid);
  close(fd);
}

} // namespace zortest
