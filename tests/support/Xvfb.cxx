/*
 * Runs Xvfb as a child process and learns its display number through a pipe. The constructor
 * spawns it and blocks in readDisplayNumber() until the number arrives; the destructor ends and
 * reaps it. XvfbEnvironment shares one instance through sharedXvfb(): SetUp() or display() creates
 * it, whichever comes first, and TearDown() destroys it.
 */
#include "tests/support/Xvfb.h"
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

// Reads the display number Xvfb writes to its -displayfd pipe.
std::string readDisplayNumber(int fd)
{
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  for (;;) {
    // Worked out anew on each pass, so that interrupted polls and the single-byte reads share one
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return "";
    pollfd pfd{fd, POLLIN, 0};
    int n = poll(&pfd, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return "";
    char c;
    ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR)
      continue;
    // Zero means that the write end was closed before a full line came, as when Xvfb exits early.
    if (got <= 0)
      return "";
    if (c == '\n')
      return number;
    // The size is tested before the digit is added, so up to seven digits pass.
    if (c < '0' || c > '9' || number.size() > 6)
      return "";
    number += c;
  }
}

bool waitForExit(pid_t pid, int timeoutMs)
{
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    pid_t r = waitpid(pid, nullptr, WNOHANG);
    // ECHILD means there is no such child left to reap, which counts as exited.
    if (r == pid || (r < 0 && errno == ECHILD))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::unique_ptr<Xvfb>& sharedXvfb()
{
  static std::unique_ptr<Xvfb> xvfb;
  return xvfb;
}

} // namespace

Xvfb::Xvfb() : Xvfb(Options()) {}

Xvfb::Xvfb(const Options& options)
{
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) < 0)
    throw std::runtime_error(std::string("pipe: ") + strerror(errno));
  std::string fdText = std::to_string(fds[1]);
  std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x" +
                       std::to_string(options.depth);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fdText, "-screen", "0", screen,
                                   "-nolisten", "tcp", "-noreset"};
  if (!options.mitShm) {
    args.push_back("-extension");
    args.push_back("MIT-SHM");
  }
  SpawnSetup setup;
  setup.args = std::move(args);
  // Only the pipe's write end crosses into Xvfb; its chatter stays out of
  // the test output.
  setup.keep = {fds[1]};
  setup.out = setup.err = SpawnSetup::kDevNull;
  // A test program that dies leaves no X server behind.
  setup.deathSignal = SIGTERM;
  try {
    pid_ = spawn(setup);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so both ends are closed
    // by hand.
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  // While this copy stayed open, an Xvfb that died early would never show as end of file, and the
  // read would last until its deadline.
  close(fds[1]);
  std::string number = readDisplayNumber(fds[0]);
  close(fds[0]);
  if (number.empty()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("Xvfb did not report a display");
  }
  display_ = ":" + number;
}

Xvfb::~Xvfb()
{
  // kill() with -1 would signal every process it may reach, and with 0 the whole process group.
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  if (!waitForExit(pid_, 5000)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void XvfbEnvironment::SetUp()
{
  // An instance that display() has already started is kept, and options_ then has no effect.
  if (!sharedXvfb())
    sharedXvfb() = std::make_unique<Xvfb>(options_);
  setenv("DISPLAY", sharedXvfb()->display().c_str(), 1);
}

void XvfbEnvironment::TearDown()
{
  // References handed out by display() end with the instance.
  sharedXvfb().reset();
}

const std::string& XvfbEnvironment::display()
{
  if (!sharedXvfb()) {
    sharedXvfb() = std::make_unique<Xvfb>();
    setenv("DISPLAY", sharedXvfb()->display().c_str(), 1);
  }
  return sharedXvfb()->display();
}

} // namespace zortest
