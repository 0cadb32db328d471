/*
 * Puts a test under the scheduling pressure of a loaded machine. A BusyLoops object owns forked
 * children that spin until it kills and reaps them, and it can also pin the calling thread next to
 * one of them. leaveThisProcessAside is independent of it: it stops the whole process and has a
 * child resume it.
 */
#include "tests/support/BusyLoops.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <pthread.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zortest {

BusyLoops::BusyLoops(int count)
{
  if (count <= 0)
    count = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  for (int i = 0; i < count; i++)
    start(nullptr);
}

// The thread's old core set is saved before the pinning, for releaseCaller to restore. That call
// acts on whichever thread makes it, so release and destroy the object on the thread that built
// it.
BusyLoops::BusyLoops(OnCallersCore)
{
  int core = sched_getcpu();
  if (core < 0 || pthread_getaffinity_np(pthread_self(), sizeof(callerCores_), &callerCores_) != 0)
    throw std::runtime_error("the calling thread's core is unknown");
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  if (pthread_setaffinity_np(pthread_self(), sizeof(one), &one) != 0)
    throw std::runtime_error("cannot keep the calling thread on its core");
  callerPinned_ = true;
  start(&one);
}

BusyLoops::~BusyLoops()
{
  for (pid_t pid : pids_) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  releaseCaller();
}

void BusyLoops::releaseCaller()
{
  if (callerPinned_)
    pthread_setaffinity_np(pthread_self(), sizeof(callerCores_), &callerCores_);
  // Makes a second call, such as the destructor's after an explicit release, do nothing.
  callerPinned_ = false;
}

void BusyLoops::start(const cpu_set_t* cpu)
{
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork");
  if (pid == 0) {
    // Only async-signal-safe calls here: the parent has other threads.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, its death signal would never come; a changed
    // parent id reveals that.
    if (getppid() != parent)
      _exit(0);
    if (cpu)
      sched_setaffinity(0, sizeof(*cpu), cpu);
    // volatile keeps the compiler from dropping the empty loop.
    for (volatile unsigned long spin = 0;; spin++) {
    }
  }
  pids_.push_back(pid);
}

namespace {

// Whether the process whose stat file is at path is stopped. Called in a
// forked child of a threaded process, so it allocates nothing.
bool stopped(const char* path)
{
  char line[512];
  int fd = open(path, O_RDONLY);
  if (fd < 0)
    return false;
  ssize_t n = read(fd, line, sizeof line);
  close(fd);
  const char* end = nullptr;
  // The state letter follows the command name, which is in parentheses and may itself contain ')',
  // so the last one counts: in "12 (a) b) T 1" end[2] is 'T'.
  for (ssize_t i = 0; i < n; i++)
    if (line[i] == ')')
      end = line + i;
  return end && end + 2 < line + n && end[2] == 'T';
}

} // namespace

void leaveThisProcessAside(std::chrono::milliseconds aside)
{
  pid_t parent = getpid();
  // Built before the fork, because the child must not allocate.
  const std::string stat = "/proc/" + std::to_string(parent) + "/stat";
  const useconds_t us = static_cast<useconds_t>(std::chrono::microseconds(aside).count());
  pid_t child = fork();
  if (child < 0)
    throw std::runtime_error("fork");
  if (child == 0) {
    // A SIGCONT sent before the parent has stopped would be lost and leave it stopped for good.
    // The time aside is counted from the observed stop.
    while (!stopped(stat.c_str()))
      usleep(1000);
    usleep(us);
    kill(parent, SIGCONT);
    _exit(0);
  }
  raise(SIGSTOP);
  int status;
  waitpid(child, &status, 0);
}

} // namespace zortest
