/*
 * Starts a program in a child process and, when that fails, throws with the step that went wrong.
 * The parent builds the strings for exec before it forks, because the child may not allocate
 * memory. The child then reports each step through a close-on-exec pipe, and spawn reads those
 * records until the pipe ends or the wait runs out. A child that failed is reaped before the
 * throw; one that started is left for the caller to reap, as runToEnd does.
 */
#include "tests/support/Spawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zortest {

namespace {

// What the child does on its way to exec, in order; each reached is told
// to the parent before it is tried.
enum Stage : int { Forked, DroppingRoot, OwnGroup, DeathSignal, ParentCheck, Output, Keep, Exec, kStages };

// Indexed by Stage, so the order must match the enum.
const char* const kStageNames[kStages] = {
  "forked",
  "dropping root",
  "making its process group",
  "asking for the death signal",
  "checking that the test program still runs",
  "redirecting its input and output",
  "keeping descriptors open",
  "running the program",
};

// A record the child writes down the close-on-exec pipe: error 0 when the
// stage was reached, errno when it failed there. Exec closes the pipe, so
// the parent reads its end after the last reached stage.
struct Report {
  int stage;
  int error;
};

// The strings and arrays exec takes, built in the parent.
struct Prepared {
  std::vector<std::string> candidates;
  std::vector<char*> argv;
  std::vector<std::string> envText;
  std::vector<char*> envp;
};

// The result points into setup.args as well as its own strings, so setup must outlive it, and a
// copy would still point at the first one's text.
Prepared prepare(const SpawnSetup& setup)
{
  if (setup.args.empty())
    throw std::runtime_error("spawn: no program");
  Prepared p;
  // An empty value removes a variable. Names found in the environment are erased from changes, so
  // what remains afterwards is new: with A=1 inherited, {A: "", B: "2"} drops A and appends B=2.
  std::map<std::string, std::string> changes = setup.env;
  for (char** e = environ; *e; e++) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    auto changed = changes.find(name);
    if (changed == changes.end()) {
      p.envText.push_back(entry);
    } else {
      if (!changed->second.empty())
        p.envText.push_back(name + "=" + changed->second);
      changes.erase(changed);
    }
  }
  for (const auto& c : changes)
    if (!c.second.empty())
      p.envText.push_back(c.first + "=" + c.second);
  // Pointers are taken once envText is complete, as a growing vector would move its strings.
  for (std::string& e : p.envText)
    p.envp.push_back(&e[0]);
  p.envp.push_back(nullptr);

  const std::string& program = setup.program.empty() ? setup.args[0] : setup.program;
  if (program.find('/') != std::string::npos) {
    p.candidates.push_back(program);
  } else {
    // As execvp: each folder of the PATH the program gets, in turn.
    auto path = setup.env.find("PATH");
    const char* search = path != setup.env.end() ? path->second.c_str() : getenv("PATH");
    std::string folders = search && *search ? search : "/usr/local/bin:/usr/bin:/bin";
    // The <= lets a trailing colon give one more, empty folder, which means the current one:
    // "/bin:" yields "/bin/x" and then "./x".
    for (size_t from = 0; from <= folders.size();) {
      size_t colon = folders.find(':', from);
      if (colon == std::string::npos)
        colon = folders.size();
      std::string folder = folders.substr(from, colon - from);
      p.candidates.push_back((folder.empty() ? "." : folder) + "/" + program);
      from = colon + 1;
    }
  }
  for (const std::string& a : setup.args)
    p.argv.push_back(const_cast<char*>(a.c_str()));
  p.argv.push_back(nullptr);
  return p;
}

void tell(int fd, int stage, int error)
{
  Report r{stage, error};
  ssize_t n;
  do
    n = write(fd, &r, sizeof r);
  while (n < 0 && errno == EINTR);
}

[[noreturn]] void failAt(int fd, int stage)
{
  // Error 0 would read as a stage reached, so a missing errno becomes EINVAL.
  tell(fd, stage, errno ? errno : EINVAL);
  // _exit skips the exit handlers and stdio buffers copied from the parent.
  _exit(127);
}

bool redirect(int to, int fd, int devNull)
{
  if (to == SpawnSetup::kInherit)
    return true;
  // The descriptor dup2 makes lacks the close-on-exec flag, so it stays open in the program.
  return dup2(to == SpawnSetup::kDevNull ? devNull : to, fd) >= 0;
}

// In the child: async-signal-safe calls only.
[[noreturn]] void runChild(const SpawnSetup& setup, const Prepared& p, int report, pid_t parent)
{
  tell(report, Forked, 0);
  if (setup.switchUser) {
    tell(report, DroppingRoot, 0);
    // The user goes last: without root the groups could no longer be changed.
    if (setgroups(0, nullptr) != 0 || setgid(setup.gid) != 0 || setuid(setup.uid) != 0)
      failAt(report, DroppingRoot);
  }
  // After dropping root, which clears the death signal.
  if (setup.ownGroup) {
    tell(report, OwnGroup, 0);
    if (setpgid(0, 0) != 0)
      failAt(report, OwnGroup);
  }
  if (setup.deathSignal) {
    tell(report, DeathSignal, 0);
    if (prctl(PR_SET_PDEATHSIG, setup.deathSignal) != 0)
      failAt(report, DeathSignal);
    tell(report, ParentCheck, 0);
    // A parent that died before prctl took effect would never trigger the signal; by then the
    // child has another parent.
    if (getppid() != parent) {
      errno = ESRCH;
      failAt(report, ParentCheck);
    }
  }
  tell(report, Output, 0);
  int devNull = -1;
  if (setup.in == SpawnSetup::kDevNull || setup.out == SpawnSetup::kDevNull || setup.err == SpawnSetup::kDevNull) {
    devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0)
      failAt(report, Output);
  }
  if (!redirect(setup.in, STDIN_FILENO, devNull) || !redirect(setup.out, STDOUT_FILENO, devNull) ||
      !redirect(setup.err, STDERR_FILENO, devNull))
    failAt(report, Output);
  tell(report, Keep, 0);
  // Clearing the flags leaves close-on-exec off for these descriptors.
  for (int fd : setup.keep)
    if (fcntl(fd, F_SETFD, 0) != 0)
      failAt(report, Keep);
  tell(report, Exec, 0);
  // As execvp: a folder without the program, or one we may not search,
  // passes to the next; any other error ends the search.
  int error = ENOENT;
  bool denied = false;
  for (const std::string& candidate : p.candidates) {
    execve(candidate.c_str(), p.argv.data(), p.envp.data());
    if (errno == EACCES) {
      denied = true;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      error = errno;
      break;
    }
  }
  // A refusal outranks absence: EACCES in one folder and ENOENT in the next are reported as
  // EACCES.
  if (error == ENOENT && denied)
    error = EACCES;
  errno = error;
  failAt(report, Exec);
}

std::string describe(const std::string& program, int stage, int error)
{
  std::string where = stage >= 0 && stage < kStages ? kStageNames[stage] : "an unknown stage";
  if (error)
    return program + " did not start: " + where + " failed: " + strerror(error);
  return program + " did not start: its child stopped at " + where;
}

} // namespace

pid_t spawn(const SpawnSetup& setup, std::chrono::milliseconds wait)
{
  Prepared p = prepare(setup);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + strerror(errno));
  // Output written before the fork appears once, not in the child too.
  fflush(stdout);
  fflush(stderr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    // Saved first, since close may change errno.
    int error = errno;
    close(report[0]);
    close(report[1]);
    throw std::runtime_error(setup.args[0] + ": fork: " + strerror(error));
  }
  if (pid == 0) {
    close(report[0]);
    runChild(setup, p, report[1], parent);
  }
  // While the parent held this end open, read would never see the end of the pipe.
  close(report[1]);

  // Stage -1 remains if the child sends nothing, and describe then calls it unknown.
  Report last{-1, 0};
  bool ended = false;
  // A fixed deadline, so that records and interrupted calls do not extend the wait.
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (!ended) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      break;
    pollfd pfd{report[0], POLLIN, 0};
    int n = poll(&pfd, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    Report r;
    ssize_t got = read(report[0], &r, sizeof r);
    if (got < 0 && errno == EINTR)
      continue;
    if (got == static_cast<ssize_t>(sizeof r))
      last = r;
    else
      ended = true;
  }
  close(report[0]);
  // The pipe ending right after an Exec record without an error is the sign that exec closed it.
  if (ended && last.stage == Exec && last.error == 0)
    return pid;

  std::string why = describe(setup.args[0], last.stage, last.error);
  if (!ended) {
    why += " (still there after " + std::to_string(wait.count()) + " ms, killed)";
    kill(pid, SIGKILL);
  } else if (!last.error) {
    // Asked before waitpid below, which discards the exit state.
    why += " (" + childState(pid) + ")";
  }
  waitpid(pid, nullptr, 0);
  throw std::runtime_error(why);
}

std::string childState(pid_t pid)
{
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped later. With WNOHANG a running child leaves si_pid at the
  // 0 set above.
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return std::string("unknown: ") + strerror(errno);
  if (info.si_pid == 0)
    return "still running";
  if (info.si_code == CLD_EXITED)
    return "status " + std::to_string(info.si_status);
  const char* name = strsignal(info.si_status);
  return "signal " + std::to_string(info.si_status) + " (" + (name ? name : "?") + ")";
}

int runToEnd(const SpawnSetup& setup)
{
  pid_t pid = spawn(setup);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal is returned as a shell would: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace zortest
