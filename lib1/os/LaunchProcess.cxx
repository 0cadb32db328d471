/*
 * Starts other programs by fork and exec with redirected descriptors, and reaps children that have
 * ended. Redirections gather in childFds, while parentEnds notes this process's ends of pipes and
 * sockets, which the child must close. start turns both into a ChildPlan before forking; the child
 * works through it and reports a failed redirection or exec over a pipe, which start reads and
 * throws as an exception. Afterwards the pid is held by one owner at a time, the launch, a Monitor
 * or PidManager, and -1 marks that it was given up.
 */
#include "lib1/os/LaunchProcess.h"

#include "lib1/io/FdIo.h"
#include "lib1/io/FdManager.h"
#include "lib1/io/SocketUtil.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/Messages.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib1/plat/Time.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

  plat::LogWriter vlog("LaunchProcess");

  // Initialising this constant runs registerTranslations before the file's functions are used.
  const bool registered = (os::registerTranslations(), true);

  // The longest operation text an exec-error record carries.
  const size_t maxRecordText = 122;

  // Folds a wait status into one number: a child that exits with 3 gives 3, and one killed by
  // signal 9 gives -9.
  int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
  }

  // The signal's name, or its number in buf when it has none.
  const char* signalText(int sig, char (&buf)[16]) {
    // The result may point into the caller's buf, so it must not outlive that buffer.
    const char* name = os::signalName(sig);
    if (name) return name;
    buf[0] = '\0';
    return plat::formatTo16(buf, "%d", sig);
  }

  // An exit with status 0 leaves no line in the log.
  void logAbnormalEnd(int pid, const char* name, int status) {
    if (WIFSIGNALED(status)) {
      char number[16];
      const char* sigName = signalText(WTERMSIG(status), number);
      vlog.debug("child %lu (%s) exited with %s %s", static_cast<unsigned long>(pid), name, "signal", sigName);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      char number[16] = "";
      plat::formatTo16(number, "%d", WEXITSTATUS(status));
      vlog.debug("child %lu (%s) exited with %s %s", static_cast<unsigned long>(pid), name, "status", number);
    }
  }

  // One waitpid, repeated on EINTR: 0 while the child runs, else the pid
  // (with *status) or -1 with errno.
  int waitOnce(int pid, bool poll, int* status) {
    int r;
    do {
      // EINTR says nothing about the child, only that a signal cut the wait short. WNOHANG makes a
      // poll return at once.
      r = waitpid(pid, status, poll ? WNOHANG : 0);
    } while (r < 0 && errno == EINTR);
    return r;
  }

  // The background reaper of children nobody waits for.
  class PidManager : public os::SignalHandler::Callback {
  public:
    static void add(int pid) {
      if (!io::FdManager::current()) return;
      instance()->pids.push_back(pid);
      // The child may have ended before its pid was listed, and its SIGCHLD would then have found
      // nothing to reap, so the list is swept right away.
      instance()->handleSignal(SIGCHLD);
    }

    // Made on a thread with a dispatcher only.
    static PidManager* instance() {
      // Lives as long as the process: the signal handler it registers with
      // is itself kept until exit.
      static PidManager* manager = new PidManager;
      return manager;
    }

    void handleSignal(int) override {
      // Children ending close together may raise just one SIGCHLD, so the whole list is polled.
      // Waiting by number leaves the children of a launch or a Monitor to their holders.
      for (size_t i = 0; i < pids.size();) {
        int status = 0;
        int r = waitOnce(pids[i], true, &status);
        if (r == 0) {
          i++;
          continue;
        }
        if (r > 0) {
          logAbnormalEnd(pids[i], "<detached>", status);
        } else {
          plat::SystemException e("waitpid", errno);
          vlog.error("waitpid(%lu) detached: %s", static_cast<unsigned long>(pids[i]), e.str());
        }
        // Dropped after a failed wait too, or the same error would be logged at every signal. The
        // next pid moves into place i, so i stays as it is.
        pids.erase(pids.begin() + i);
      }
    }

  private:
    PidManager() { os::SignalHandler::instance()->addCallback(SIGCHLD, this, true); }
    std::vector<int> pids;
  };

  // Reaps or hands on a held child; errors end up in the log.
  void cleanUpChild(int& pid, const char* name) {
    if (pid <= 0) return;
    int status = 0;
    // Blocks until the child ends, so destroying a holder that still has its pid can take as long
    // as the child runs.
    int r = waitOnce(pid, false, &status);
    if (r > 0) {
      logAbnormalEnd(pid, name, status);
    } else if (r < 0) {
      plat::SystemException e("waitpid", errno);
      vlog.error("~PidCleanup: %s", e.str());
    }
    pid = -1;
  }

  // --- In the forked child: plain system calls only, nothing allocated.

  struct ChildPlan {
    // Fork copies these into the child. A child that kept the writing end of its own input pipe
    // would never read end of file.
    std::vector<int> parentEnds;
    std::vector<std::pair<int, int>> fds;  // (child number, source), ascending
    // The largest number among targets and sources; sources that are in the way move above it.
    int highest;
    // The writing end of the pipe that carries the exec-error record.
    int errorFd;
    // Points into the launch's args and ends with the null that execvp needs.
    std::vector<char*> argv;
    char execText[128];
    const os::SignalHandler::Blocker* blocker;
  };

  // Sends errno as four bytes, highest first, then the text's length and the text. ENOENT (2) with
  // "execvp(ls)" becomes 0 0 0 2 10 and ten characters. At most 127 bytes are written, few enough
  // for a pipe to take them in one piece.
  [[noreturn]] void sendRecord(int fd, int err, const char* text) {
    unsigned char record[5 + maxRecordText];
    record[0] = static_cast<unsigned char>(static_cast<uint32_t>(err) >> 24);
    record[1] = static_cast<unsigned char>(static_cast<uint32_t>(err) >> 16);
    record[2] = static_cast<unsigned char>(static_cast<uint32_t>(err) >> 8);
    record[3] = static_cast<unsigned char>(err);
    size_t n = strlen(text);
    if (n > maxRecordText) n = maxRecordText;
    record[4] = static_cast<unsigned char>(n);
    memcpy(record + 5, text, n);
    ssize_t ignored;
    do {
      ignored = write(fd, record, 5 + n);
    } while (ignored < 0 && errno == EINTR);
    // _exit leaves out the atexit handlers and stdio buffers copied from the parent, which would
    // otherwise take effect a second time.
    _exit(1);
  }

  [[noreturn]] void runChild(ChildPlan& plan) {
    os::resetSignals(*plan.blocker);
    // The old mask returns only after resetSignals; the other way round, a pending signal could
    // run one of the parent's handlers in the child.
    sigprocmask(SIG_SETMASK, &plan.blocker->previous, nullptr);

    for (int fd : plan.parentEnds) close(fd);

    std::vector<std::pair<int, int>>& fds = plan.fds;
    int highest = plan.highest;
    // Moves each source whose number is another entry's target, since the dup2 loop would
    // overwrite it before its turn. To swap 1 and 2 with highest at 5, source 2 moves to 6 and
    // source 1 to 7; then 6 is copied to 1 and 7 to 2. An entry that maps a number to itself
    // overwrites nothing and is skipped.
    for (auto& j : fds) {
      for (const auto& k : fds) {
        if (&k == &j || k.second == k.first || k.first != j.second) continue;
        int moved = fcntl(j.second, F_DUPFD_CLOEXEC, highest + 1);
        if (moved < 0) sendRecord(plan.errorFd, errno, "dup2");
        highest = moved;
        j.second = moved;
      }
    }
    for (const auto& p : fds)
      if (p.second != p.first && !io::tryDup2(p.second, p.first)) sendRecord(plan.errorFd, errno, "dup2");
    for (const auto& p : fds) {
      // A source is closed once copied, unless its number is also a target and so belongs to the
      // child by now.
      bool sourceIsTarget = std::any_of(fds.begin(), fds.end(),
                                        [&](const std::pair<int, int>& q) { return q.first == p.second; });
      if (p.second != p.first && !sourceIsTarget) close(p.second);
      // An entry with equal numbers had no dup2 to clear its close-on-exec flag, so the flag is
      // set here for each entry. The error pipe is left out: it has to close at a successful exec,
      // which is how the parent learns of the success.
      if (p.first != plan.errorFd && !io::trySetInheritable(p.first, true, false))
        sendRecord(plan.errorFd, errno, "fcntl");
    }
    io::restoreChildState(true);

    // Returns only on failure, so the line after it is reached just when the program could not be
    // started.
    execvp(plan.argv[0], plan.argv.data());
    sendRecord(plan.errorFd, errno, plan.execText);
  }

  // Reads the exec-error record, if any, from a blocking pipe.
  void readRecord(int fd) {
    // Large enough for whatever length the one-byte field can state.
    unsigned char buf[5 + 255];
    size_t got = 0;
    for (;;) {
      ssize_t n = read(fd, buf + got, sizeof(buf) - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        plat::SystemException e("read", errno);
        vlog.error("%s", e.str());
        return;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
      if (got == sizeof(buf)) break;
    }
    // End of file without a byte means that the writing end closed with nothing to report.
    if (got == 0) return;
    // First the header must be complete, as buf[4] is read only then; next the text must be as
    // long as it says.
    if (got < 5 || got < 5 + static_cast<size_t>(buf[4])) {
      vlog.error("%s", "incomplete exec-error record");
      return;
    }
    int err = static_cast<int>(static_cast<uint32_t>(buf[0]) << 24 | static_cast<uint32_t>(buf[1]) << 16 |
                               static_cast<uint32_t>(buf[2]) << 8 | buf[3]);
    char text[256];
    memcpy(text, buf + 5, buf[4]);
    text[buf[4]] = '\0';
    // The child's errno and text become an exception in the parent, as if the call had failed
    // here.
    throw plat::SystemException(text, err);
  }

  // The caller must end the arguments with a null pointer, or va_arg reads past them. The strings
  // are not copied.
  std::vector<const char*> collectArgs(const char* program, va_list ap) {
    std::vector<const char*> argv;
    for (const char* a = program; a; a = va_arg(ap, const char*)) argv.push_back(a);
    argv.push_back(nullptr);
    return argv;
  }

}

namespace os {

  // --- Monitor

  LaunchProcess::Monitor::Monitor(int p, const char* n, Callback* cb)
    : pid(p), name(n), callback(cb) {
    SignalHandler::instance()->addCallback(SIGCHLD, this, true);
  }

  LaunchProcess::Monitor::~Monitor() {
    // Unregistered before the wait below, so that handleSignal is no longer called while the
    // object is being torn down.
    SignalHandler::instance()->addCallback(SIGCHLD, this, false);
    plat::String n = std::move(name);
    cleanUpChild(pid, n.isNull() ? "<unknown>" : n.get());
  }

  void LaunchProcess::Monitor::handleSignal(int) {
    if (pid <= 0) return;
    try {
      int status = 0;
      int r = waitOnce(pid, true, &status);
      if (r == 0) return;
      int reaped = pid;
      // Given up before the error check and the callback: once reaped, the number may be reused by
      // the system and must not be waited for or signalled again.
      pid = -1;
      if (r < 0) throw plat::SystemException("waitpid", errno);
      logAbnormalEnd(reaped, name.isNull() ? "<unknown>" : name.get(), status);
      // Nothing of the monitor is touched after this call.
      if (callback) callback->childExited(this, exitCodeOf(status));
    } catch (const plat::Exception& e) {
      vlog.error("%s", e.str());
    }
  }

  void LaunchProcess::Monitor::kill(int signal) {
    if (pid <= 0) return;
    try {
      LaunchProcess::kill(pid, signal);
    } catch (const plat::Exception& e) {
      vlog.error("%s", e.str());
      // A failed kill ends the monitoring: the callback will not be told, and the pid passes to
      // the background reaper.
      callback = nullptr;
      PidManager::add(pid);
      pid = -1;
    }
  }

  // --- Building a launch

  LaunchProcess::LaunchProcess(const char* const* argv, int level)
    : pid(-1), detachLevel(level), used(false) {
    for (int i = 0; argv && argv[i]; i++) args.emplace_back(argv[i]);
  }

  LaunchProcess::~LaunchProcess() {
    // Passes a running child to PidManager and sets pid to -1, so that cleanUpChild below does not
    // wait for it. An Attached child is waited for.
    if (detachLevel == DetachAtDestroy) setDetachLevel(Detached);
    forgetChildFds();
    cleanUpChild(pid, name());
  }

  const char* LaunchProcess::name() const { return args.empty() ? "<forked>" : args[0].get(); }

  void LaunchProcess::forgetChildFds() {
    // Several child numbers may share one descriptor; the set makes sure it is closed once.
    std::set<int> owned;
    for (const auto& p : childFds) owned.insert(p.second);
    for (int fd : owned) close(fd);
    childFds.clear();
  }

  void LaunchProcess::redirectFd(int childFd, int parentFd) {
    auto it = childFds.find(childFd);
    if (it != childFds.end()) {
      // The launch owns the descriptors in childFds, so a replaced one is closed unless another
      // child number still uses it. With 1 and 2 both on 7, redirecting 1 to 9 leaves 7 open for
      // 2.
      int old = it->second;
      it->second = parentFd;
      bool stillUsed = std::any_of(childFds.begin(), childFds.end(),
                                   [&](const std::pair<const int, int>& p) { return p.second == old; });
      if (old != parentFd && !stillUsed) close(old);
      return;
    }
    childFds[childFd] = parentFd;
  }

  void LaunchProcess::redirectDup2(int from, int to) {
    auto i = childFds.find(from);
    if (i == childFds.end()) {
      plat::AssertionFail fail("i != childDup.end()", __FILE__, __LINE__);
      fail.addDetail("redirectDup2: fd %d not redirected", from);
      plat::fatalError(fail);
    }
    // A duplicate gives each child number a descriptor of its own, so redirecting one later does
    // not affect the other.
    redirectFd(to, io::dupFd(i->second));
  }

  void LaunchProcess::redirectFile(bool forReading, int childFd, const char* path, bool append) {
    int flags = forReading ? O_RDONLY : O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    redirectFd(childFd, plat::fileOpenFd(path, flags, 0600));
  }

  void LaunchProcess::redirectOutputToFile(const char* path, bool append) {
    redirectFile(false, 1, path, append);
    // The file is opened once and duplicated, so both outputs share one write position. Opened
    // twice, they would write over each other.
    redirectDup2(1, 2);
  }

  int LaunchProcess::pipeFor(bool parentWrites, int& childFd) {
    int fds[2];
    io::createPipe(fds);
    int parentEnd = parentWrites ? fds[1] : fds[0];
    int childEnd = parentWrites ? fds[0] : fds[1];
    parentEnds.insert(parentEnd);
    // A negative childFd asks for no particular number. If the pipe is 5 and 6 and the parent
    // reads, the child gets 6 under its own number and childFd becomes 6.
    if (childFd < 0) childFd = childEnd;
    redirectFd(childFd, childEnd);
    return parentEnd;
  }

  // Works like pipeFor, but with one two-way connection. The returned end belongs to the caller.
  int LaunchProcess::socketFor(int& childFd) {
    int fds[2];
    io::createSocketPair(fds);
    parentEnds.insert(fds[0]);
    if (childFd < 0) childFd = fds[1];
    redirectFd(childFd, fds[1]);
    return fds[0];
  }

  int LaunchProcess::socketStdio() {
    int childFd = 0;
    int fd = socketFor(childFd);
    try {
      redirectDup2(0, 1);
    } catch (...) {
      // The caller never gets to see fd in this case, so it is closed here. The child's end stays
      // in childFds and is closed with the launch.
      parentEnds.erase(fd);
      close(fd);
      throw;
    }
    return fd;
  }

  void LaunchProcess::setDetachLevel(int level) {
    // Levels only rise, because a child given away cannot be taken back.
    if (!(level >= detachLevel)) {
      plat::fatalError(plat::AssertionFail("dl_ >= dl", __FILE__, __LINE__));
    }
    detachLevel = level;
    // Before the start this only selects the double fork; with a child already running, its pid
    // moves to the background reaper.
    if (level == Detached && pid > 0) {
      PidManager::add(pid);
      pid = -1;
    }
  }

  // --- Running it

  void LaunchProcess::start() {
    PLAT_ASSERT(!used);
    // Set before anything can fail, so a launch that threw cannot be started again either.
    used = true;
    PLAT_ASSERT(!args.empty());

    // Without a redirection of its own the child reads end of file at once and does not share this
    // process's input.
    if (childFds.find(0) == childFds.end()) redirectFile(true, 0, "/dev/null", false);

    int errorFd = -1;
    // The writing end joins childFds under its own number, so the child keeps it through the
    // redirections.
    int errorRead = pipeFor(false, errorFd);
    struct ReadEnd {
      int fd;
      ~ReadEnd() { close(fd); }
    } readEnd{errorRead};
    // ReadEnd closes this end on every way out, and the plan lists it separately below for the
    // child to close.
    parentEnds.erase(errorRead);

    SignalHandler::Blocker blocker;
    SignalHandler::instance()->block(blocker);

    // Everything that allocates is done before the fork: in the child another thread's lock on the
    // heap could stay held for good.
    ChildPlan plan;
    plan.parentEnds.assign(parentEnds.begin(), parentEnds.end());
    plan.parentEnds.push_back(errorRead);
    plan.highest = 0;
    for (const auto& p : childFds) {
      plan.fds.emplace_back(p.first, p.second);
      plan.highest = std::max(plan.highest, std::max(p.first, p.second));
    }
    plan.errorFd = errorFd;
    for (plat::String& a : args) plan.argv.push_back(a.buf());
    plan.argv.push_back(nullptr);
    plat::strCopy(plan.execText, "execvp(", sizeof(plan.execText));
    plat::strAppend(plan.execText, sizeof(plan.execText), args[0]);
    plat::strAppend(plan.execText, sizeof(plan.execText), ")");
    plan.blocker = &blocker;

    int child = fork();
    if (child < 0) throw plat::SystemException("fork", errno);
    if (child == 0) {
      if (detachLevel == Detached) {
        // The first child starts a new session and exits at once, leaving the grandchild to run
        // the program. The grandchild is no longer this process's child, so nobody here has to
        // reap it, and as it does not lead the session it cannot gain a controlling terminal by
        // opening one.
        setsid();
        int grandchild = fork();
        if (grandchild < 0) sendRecord(errorFd, errno, "fork");
        if (grandchild > 0) _exit(0);
      }
      runChild(plan);
    }

    // Only the short-lived first child is reaped here; pid stays -1, as there is nothing left to
    // wait for.
    if (detachLevel == Detached) {
      int status;
      int r;
      do {
        r = waitpid(child, &status, 0);
      } while (r < 0 && errno == EINTR);
      PLAT_ASSERT(r == child);
    } else {
      pid = child;
    }

    // Must come before readRecord: childFds holds this process's copy of the error pipe's writing
    // end, and while that is open the read would never reach end of file.
    forgetChildFds();
    // Only the notes are dropped; the descriptors stay open and belong to whoever received them.
    parentEnds.clear();
    readRecord(readEnd.fd);
  }

  io::FdIo* LaunchProcess::startWithIo() {
    int fd = socketStdio();
    try {
      start();
    } catch (...) {
      // start does not close the parent's end when it fails, and the caller has not received it
      // yet.
      close(fd);
      throw;
    }
    return new io::FdIo(fd, true);
  }

  bool LaunchProcess::wait(int* exitCode, int timeoutMs) {
    if (pid <= 0) throw plat::Exception("LaunchProcess: process detached or not started");
    // One try at reaping: false while the child runs, true once it was reaped. pid is given up
    // before an error is thrown, so a later wait fails at its first check.
    auto attempt = [&](bool poll) {
      int status = 0;
      int r = waitOnce(pid, poll, &status);
      if (r == 0) return false;
      int reaped = pid;
      pid = -1;
      if (r < 0) throw plat::SystemException("waitpid", errno);
      logAbnormalEnd(reaped, name(), status);
      if (exitCode) *exitCode = exitCodeOf(status);
      return true;
    };
    if (timeoutMs < 0) return attempt(false);
    if (timeoutMs == 0) return attempt(true);

    // A tenth of the timeout, held between 50 and 1000 ms: 300 gives 50, 3000 gives 300 and 60000
    // gives 1000.
    int step = std::min(1000, std::max(50, timeoutMs / 10));
    // Its SIGCHLD registration makes a child's end cut the sleeps short.
    if (io::FdManager::current()) PidManager::instance();
    int64_t deadline = plat::monotonicTime() + static_cast<int64_t>(timeoutMs) * plat::ticksPerMs;
    for (;;) {
      // Tried before the clock is read, so a child that ended during the last sleep is still
      // reported.
      if (attempt(true)) return true;
      int64_t left = deadline - plat::monotonicTime();
      if (left <= 0) return false;
      // Rounded up, so that a rest below one millisecond sleeps for 1 ms and does not spin with a
      // zero timeout.
      int ms = static_cast<int>(std::min<int64_t>(step, (left + plat::ticksPerMs - 1) / plat::ticksPerMs));
      struct timeval tv = {ms / 1000, (ms % 1000) * 1000};
      // An interrupted sleep is no error: it leads straight to the next try.
      if (select(0, nullptr, nullptr, nullptr, &tv) < 0 && errno != EINTR)
        throw plat::SystemException("select", errno);
    }
  }

  LaunchProcess::Monitor* LaunchProcess::monitor(Monitor::Callback* callback) {
    if (pid <= 0) throw plat::Exception("LaunchProcess: process detached or not started");
    Monitor* m = new Monitor(pid, name(), callback);
    // The monitor holds the child from here on, so the launch's destructor finds nothing to wait
    // for. The caller owns the returned object.
    pid = -1;
    detachLevel = Detached;
    return m;
  }

  void LaunchProcess::kill(long target, int signal) {
    // Zero and negative numbers would make the system call signal whole process groups.
    PLAT_ASSERT(target > 0);
    if (::kill(static_cast<pid_t>(target), signal) == 0) return;
    char number[16];
    // Kept before signalText runs, as the calls in it may change errno.
    int err = errno;
    throw plat::SystemExceptionFmt("kill(%ld,%s)", err, target, signalText(signal, number));
  }

  // --- Convenience

  void spawnDetached(const char* program, ...) {
    va_list ap;
    va_start(ap, program);
    std::vector<const char*> argv = collectArgs(program, ap);
    va_end(ap);
    // Being Detached, the launch holds no pid after start, so its destructor does not wait for the
    // program.
    LaunchProcess launch(argv.data(), LaunchProcess::Detached);
    launch.start();
  }

  int spawnDetachedWithInput(const char* program, ...) {
    va_list ap;
    va_start(ap, program);
    std::vector<const char*> argv = collectArgs(program, ap);
    va_end(ap);
    LaunchProcess launch(argv.data(), LaunchProcess::Detached);
    int childFd = 0;
    // The parent's writing end is returned to the caller, who must close it for the program to see
    // the end of its input.
    int fd = launch.pipeFor(true, childFd);
    try {
      launch.start();
    } catch (...) {
      close(fd);
      throw;
    }
    return fd;
  }

  int runProcess(const char* const* argv) {
    LaunchProcess launch(argv, LaunchProcess::Attached);
    launch.start();
    int code = -1;
    // Waits without a limit. The result follows exitCodeOf, so a program killed by a signal gives
    // a negative number; one that cannot be executed makes start throw.
    launch.wait(&code, -1);
    return code;
  }

  int runProcess(const char* program, ...) {
    va_list ap;
    va_start(ap, program);
    std::vector<const char*> argv = collectArgs(program, ap);
    va_end(ap);
    return runProcess(argv.data());
  }

  bool runElevated(LaunchProcess& launch, const char* detail) {
    const char* component = AppInfo::pathComponent();
    // Only beside the program or in the system directory: a name relative
    // to the working directory could run a planted program that then asks
    // for the user's password.
    plat::String program;
    plat::String dir = programDir(nullptr, false, false);
    if (!dir.isNull()) {
      // With the path component "zor" this looks for "zor/zorelevate" below the program's
      // directory.
      plat::DString beside(plat::DString::Fmt(), "%s/%s/%selevate", dir.get(), component, component);
      program = findInPath(beside.str(), false);
    }
    // The name in the system directory is used without a check here; if it cannot be executed,
    // start throws.
    if (program.isNull()) {
      plat::DString system(plat::DString::Fmt(), "%s/%selevate",
                           systemConfigDir.isNull() ? "" : systemConfigDir.get(), component);
      program = plat::String(system.str());
    }

    plat::String title;
    if (detail) {
      // The elevation program formats the title once more: a '%' of the
      // detail must reach it doubled.
      plat::DString doubled;
      // A detail of "50% done" becomes "50%% done", which the second formatting turns back into
      // "50% done".
      doubled.appendReplacing(detail, "%", "%%");
      title = plat::formatStrings(PLAT_RAW_TEXT("os_unixelevation_title"), {doubled.str()});
    } else {
      title = plat::String("%s");
    }
    // Put in front, so the elevation program becomes the one executed and the original command
    // follows as its arguments, after the title. This changes launch.args for good, and start must
    // come after it.
    launch.args.insert(launch.args.begin(), {std::move(program), std::move(title)});
    launch.start();
    return true;
  }

}
