/*
 * Starts real programs through LaunchProcess and checks what the child receives and what the
 * parent learns of its end. A launch is set up first with redirections and pipes, then started,
 * then waited for, monitored, or left to the background reaper. The later stages need the main
 * dispatcher to run, which dispatchUntil does until a condition holds. Other tests cover the
 * convenience forms and the elevation helper. Descriptors, the working directory and the program
 * path belong to the whole process, so tests that change them clean up at their end.
 */
#include "lib1/os/LaunchProcess.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/AppLoop.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/Time.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using zortest::LogCapture;
using zortest::ScratchDir;

namespace {

  // Reads up to end of file and closes fd. The end comes only when every copy of the write end is
  // closed, so a copy left open in the parent would hang the test.
  std::string readAll(int fd) {
    std::string out;
    char buf[256];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof(buf));
      // A signal such as SIGCHLD may interrupt the read, which is no end of file.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(buf, n);
    }
    close(fd);
    return out;
  }

  // A pipe whose ends sit at the given free descriptor numbers.
  void pipeAt(int readFd, int writeFd) {
    int fds[2];
    ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
    // dup3 would silently close whatever is open at the number, so both must be free beforehand.
    ASSERT_EQ(-1, fcntl(readFd, F_GETFD));
    ASSERT_EQ(-1, fcntl(writeFd, F_GETFD));
    // dup3 rather than dup2, because the copy needs its own close-on-exec flag; otherwise the
    // child would inherit it without any redirection.
    ASSERT_EQ(readFd, dup3(fds[0], readFd, O_CLOEXEC));
    ASSERT_EQ(writeFd, dup3(fds[1], writeFd, O_CLOEXEC));
    close(fds[0]);
    close(fds[1]);
  }

  // Gives the text that /proc shows for a pipe descriptor. Both ends share one inode, so the read
  // end names the pipe even after the write end is closed.
  std::string pipeName(int fd) {
    struct stat st;
    fstat(fd, &st);
    return "pipe:[" + std::to_string(st.st_ino) + "]";
  }

  // Returns the message and the error number in one string, so that a single comparison checks
  // both.
  std::string startFailure(os::LaunchProcess& launch) {
    try {
      launch.start();
    } catch (const plat::SystemException& e) {
      return std::string(e.str()) + " #" + std::to_string(e.error);
    }
    return "<started>";
  }

  // Runs the dispatcher until done().
  template <typename Done>
  bool dispatchUntil(io::FdSelectManager& manager, Done done) {
    // Each turn of the dispatcher is bounded by 50, so done() is asked again even when no event
    // comes.
    return zortest::waitUntil(done, [&] { manager.wait(50); });
  }

  // Counts the calls as well as keeping the code, so a test can tell "not yet called" from an exit
  // code of 0.
  struct ExitRecorder : os::LaunchProcess::Monitor::Callback {
    void childExited(os::LaunchProcess::Monitor*, int exitCode) override {
      code = exitCode;
      calls++;
    }
    int code = 0;
    int calls = 0;
  };

}

TEST(LaunchProcess, CrossedDescriptorsArriveExactlyOnce) {
  // Child 40 gets parent 50 and child 50 gets parent 40: each source
  // number is the other's target.
  pipeAt(41, 50);
  pipeAt(51, 40);
  std::string pipe50 = pipeName(41);
  std::string pipe40 = pipeName(51);
  // $$ is the launched process itself, so the listing shows what that process was given.
  const char* argv[] = {"/bin/sh", "-c", "ls -l /proc/$$/fd", nullptr};
  os::LaunchProcess launch(argv, os::LaunchProcess::Attached);
  launch.redirectFd(40, 50);
  launch.redirectFd(50, 40);
  int out = 1;
  // The value 1 in out names the child's descriptor, standard output; the returned descriptor is
  // the parent's end for reading.
  int outFd = launch.pipeFor(false, out);
  launch.start();
  EXPECT_EQ(-1, fcntl(40, F_GETFD));  // the launch closed what it was given
  EXPECT_EQ(-1, fcntl(50, F_GETFD));

  // What the shell holds, by number.
  std::map<int, std::string> seen;
  // Reading comes before the wait: a child blocked on a full pipe would not end.
  std::string listing = readAll(outFd);
  for (size_t at = listing.find(" -> "); at != std::string::npos; at = listing.find(" -> ", at + 1)) {
    // A line ends like "64 Jan 1 10:00 40 -> pipe:[123]". The number is the word before the arrow,
    // and the target starts four characters after its leading space.
    size_t numberStart = listing.rfind(' ', at - 1) + 1;
    size_t lineEnd = listing.find('\n', at);
    seen[std::stoi(listing.substr(numberStart, at - numberStart))] = listing.substr(at + 4, lineEnd - at - 4);
  }
  int code = -1;
  EXPECT_TRUE(launch.wait(&code, -1));
  EXPECT_EQ(0, code);
  EXPECT_EQ(pipe50, seen[40]) << listing;
  EXPECT_EQ(pipe40, seen[50]);
  EXPECT_EQ("/dev/null", seen[0]);
  // Each pipe exactly once: no source under its old number, no read end.
  int count50 = 0, count40 = 0;
  for (const auto& s : seen) {
    // The comparison adds 1 for a match and 0 otherwise.
    count50 += s.second == pipe50;
    count40 += s.second == pipe40;
  }
  EXPECT_EQ(1, count50);
  EXPECT_EQ(1, count40);
  close(41);
  close(51);
}

TEST(LaunchProcess, MissingProgramThrowsInTheParent) {
  const char* argv[] = {"zor-no-such-program", nullptr};
  for (int level : {0, 1}) {
    os::LaunchProcess launch(argv, level);
    EXPECT_EQ("execvp(zor-no-such-program): No such file or directory (2) #2", startFailure(launch));
    if (level == 0) {
      // With level 0 the failed child is still there to be waited for, and it ended with status 1.
      int code = 0;
      EXPECT_TRUE(launch.wait(&code, -1));
      EXPECT_EQ(1, code);
    }
  }

  std::string longName(200, 'p');
  const char* longArgv[] = {longName.c_str(), nullptr};
  os::LaunchProcess launch(longArgv, 0);
  std::string failure = startFailure(launch);
  // The part before the colon is cut to 122 characters: "execvp(" takes 7 and 115 of the 200
  // letters follow. With ": " that makes the 124 compared below.
  std::string cut = ("execvp(" + longName).substr(0, 122);
  EXPECT_EQ(cut + ": ", failure.substr(0, 124));
}

TEST(LaunchProcess, DetachedStartHoldsNoChild) {
  ScratchDir dir;
  std::string marker = dir.at("ran");
  // The script records its parent's process id, which must not be this test's.
  std::string script = "echo $PPID > " + marker;
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  os::LaunchProcess launch(argv, os::LaunchProcess::Detached);
  launch.start();
  EXPECT_EQ(-1, launch.getPid());
  try {
    launch.wait(nullptr, -1);
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("LaunchProcess: process detached or not started", e.str());
  }
  // A detached process cannot be waited for, so the file is polled, for about 4 seconds at most.
  for (int i = 0; i < 200 && ScratchDir::read(marker) == "<missing>"; i++) plat::sleepMs(20);
  EXPECT_NE(std::to_string(getpid()) + "\n", ScratchDir::read(marker));  // re-parented
}

TEST(LaunchProcess, AbnormalEndsAreLogged) {
  LogCapture log("LaunchProcess");
  struct Case { const char* script; int code; const char* words; } cases[] = {
    {"exit 0", 0, nullptr},
    {"exit 3", 3, "exited with status 3"},
    {"kill -9 $$", -9, "exited with signal SIGKILL"},
  };
  for (const Case& c : cases) {
    // Each case must see only the lines of its own child.
    log.lines().clear();
    const char* argv[] = {"sh", "-c", c.script, nullptr};
    os::LaunchProcess launch(argv, 0);
    launch.start();
    // Taken before the wait, because a finished wait resets the id to -1.
    int pid = launch.getPid();
    int code = 99;
    EXPECT_TRUE(launch.wait(&code, -1));
    // An end by signal is reported as the negative signal number, so SIGKILL gives -9.
    EXPECT_EQ(c.code, code);
    if (!c.words) {
      EXPECT_TRUE(log.lines().empty());
      continue;
    }
    ASSERT_EQ(1u, log.lines().size());
    EXPECT_EQ("child " + std::to_string(pid) + " (sh) " + c.words, log.lines()[0]);
  }
}

TEST(LaunchProcess, WaitWithTimeOutGivesUp) {
  const char* argv[] = {"sleep", "10", nullptr};
  os::LaunchProcess launch(argv, 0);
  launch.start();
  int64_t before = plat::monotonicTime();
  // A wait that times out leaves the child running and still held, so later waits can go on with
  // it.
  EXPECT_FALSE(launch.wait(nullptr, 120));
  EXPECT_GE(plat::monotonicTime() - before, 120 * plat::ticksPerMs);
  // A time-out of 0 asks once without blocking.
  EXPECT_FALSE(launch.wait(nullptr, 0));
  os::LaunchProcess::kill(launch.getPid(), SIGKILL);
  int code = 0;
  EXPECT_TRUE(launch.wait(&code, 5000));
  EXPECT_EQ(-9, code);
  EXPECT_EQ(-1, launch.getPid());
  try {
    // Linux process ids stay far below this number, so the call cannot hit a real process.
    os::LaunchProcess::kill(999999999, SIGTERM);
    FAIL();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(0u, std::string(e.str()).find("kill(999999999,SIGTERM): "));
  }
}

TEST(LaunchProcess, BackgroundReaperAndMonitor) {
  io::FdSelectManager& manager = *os::AppLoop::mainDispatcher();
  LogCapture log("LaunchProcess");
  int pid;
  int input;
  {
    const char* argv[] = {"sh", "-c", "read x; exit 4", nullptr};
    os::LaunchProcess launch(argv, os::LaunchProcess::DetachAtDestroy);
    int child = 0;
    // The value 0 in child names the child's standard input; the parent keeps the write end.
    input = launch.pipeFor(true, child);
    launch.start();
    // The id is kept here because the launch object is gone when the log line is checked.
    pid = launch.getPid();
  }  // returns while the child still waits for its input
  // Closing the pipe ends the shell's read, and only then does the child exit with 4.
  close(input);
  std::string line = "child " + std::to_string(pid) + " (<detached>) exited with status 4";
  EXPECT_TRUE(dispatchUntil(manager, [&] { return log.count(line) == 1; }));
  // Signal 0 only tests for existence, and a zombie would still answer it with success.
  EXPECT_EQ(-1, kill(pid, 0));  // reaped, not a zombie

  ExitRecorder recorder;
  const char* argv[] = {"sh", "-c", "exit 5", nullptr};
  os::LaunchProcess launch(argv, 0);
  launch.start();
  // The monitor takes the child over, so the launch no longer has an id. Once the end is reported,
  // the monitor has none either.
  std::unique_ptr<os::LaunchProcess::Monitor> monitor(launch.monitor(&recorder));
  EXPECT_EQ(-1, launch.getPid());
  EXPECT_TRUE(dispatchUntil(manager, [&] { return recorder.calls == 1; }));
  EXPECT_EQ(5, recorder.code);
  EXPECT_EQ(-1, monitor->getPid());
}

TEST(LaunchProcess, OutputToFileAndConvenienceForms) {
  ScratchDir dir;
  std::string file = dir.at("out");
  // The read fails at once when standard input holds nothing, which prints "no-input" instead of
  // hanging.
  const char* argv[] = {"sh", "-c", "echo out; echo err >&2; read x || echo no-input", nullptr};
  {
    os::LaunchProcess launch(argv, 0);
    launch.redirectOutputToFile(file.c_str(), false);
    launch.start();
  }  // destruction waits
  EXPECT_EQ("out\nerr\nno-input\n", ScratchDir::read(file));
  // The output file is readable and writable by its owner alone.
  EXPECT_EQ(0600, ScratchDir::modeOf(file));

  EXPECT_EQ(7, os::runProcess("sh", "-c", "exit 7", nullptr));
  const char* vector[] = {"true", nullptr};
  EXPECT_EQ(0, os::runProcess(vector));

  std::string copy = dir.at("copy");
  // The rename makes the file appear with its full content, so the polling below cannot see half
  // of it.
  std::string script = "cat > " + copy + ".tmp && mv " + copy + ".tmp " + copy;
  int fd = os::spawnDetachedWithInput("sh", "-c", script.c_str(), nullptr);
  ASSERT_EQ(5, write(fd, "hello", 5));
  // cat ends only at end of file, so the rename waits for this close.
  close(fd);
  for (int i = 0; i < 250 && ScratchDir::read(copy) == "<missing>"; i++) plat::sleepMs(20);
  EXPECT_EQ("hello", ScratchDir::read(copy));
}

TEST(LaunchProcess, ElevationProgramAndTitle) {
  os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
  ScratchDir dir;
  std::string record = dir.at("args");
  // Writes each argument in brackets on its own line, so that word boundaries show in the record.
  std::string script = "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + record + "\n";
  ASSERT_EQ(0, mkdir(dir.at("prog").c_str(), 0755));
  ASSERT_EQ(0, mkdir(dir.at("etc").c_str(), 0755));
  dir.write("prog/zorviewer", "", 0755);
  dir.write("etc/zorelevate", script, 0755);
  os::setProgramPath(dir.at("prog/zorviewer").c_str());
  os::systemConfigDir = plat::String(dir.at("etc").c_str());
  // A copy relative to the working directory is never used.
  std::string cwd = plat::getCwd().get();
  ASSERT_EQ(0, mkdir(dir.at("zor").c_str(), 0755));
  // Each copy of the helper has its own exit status: 9 from the working directory, 6 beside the
  // program and 0 from the configuration directory.
  dir.write("zor/zorelevate", "#!/bin/sh\nexit 9\n", 0755);
  plat::chDir(dir.path().c_str());

  struct Case { const char* detail; const char* title; } cases[] = {
    {"Install 100% now", "[Install 100%% now - %s password required]\n"},
    {nullptr, "[%s]\n"},
  };
  // The title is the first argument and a format itself, so a percent sign from the caller is
  // doubled while the %s is passed on for the helper.
  for (const Case& c : cases) {
    const char* argv[] = {"printer", "-x", nullptr};
    os::LaunchProcess launch(argv, 0);
    EXPECT_TRUE(os::runElevated(launch, c.detail));
    int code = -1;
    EXPECT_TRUE(launch.wait(&code, -1));
    EXPECT_EQ(0, code);
    EXPECT_EQ(std::string(c.title) + "[printer]\n[-x]\n", ScratchDir::read(record));
  }

  // The copy beside the program comes first.
  ASSERT_EQ(0, mkdir(dir.at("prog/zor").c_str(), 0755));
  dir.write("prog/zor/zorelevate", "#!/bin/sh\nexit 6\n", 0755);
  const char* argv[] = {"x", nullptr};
  os::LaunchProcess launch(argv, 0);
  os::runElevated(launch, nullptr);
  int code = -1;
  launch.wait(&code, -1);
  EXPECT_EQ(6, code);

  // The directory is left before ScratchDir goes, and the process-wide paths are reset for later
  // tests.
  plat::chDir(cwd.c_str());
  os::setProgramPath(nullptr);
  os::systemConfigDir = nullptr;
}
