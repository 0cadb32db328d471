/*
 * Runs programs as child processes for the end-to-end tests and gathers what they print. Process
 * gives a child one pipe for output and errors, and its reading methods share one buffer of text
 * not yet consumed, until finish or the destructor reaps the child. Viewer adds a scratch home,
 * quiet options and, under root, an account without privileges. ServerProcess starts the scripted
 * server and needs its port line before it can form an address; later requests reach that server
 * as signals, and progress reads its answer from the same output.
 */
#include "tests/e2e/Process.h"

#include "tests/support/Pacing.h"
#include "tests/support/Spawn.h"

#include "tests/support/Xvfb.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

  namespace {

    // Used as both user and group number, so that the files handed over and the processes started
    // agree on their owner.
    const uid_t nobody = 65534;

    bool dropsRoot() { return geteuid() == 0; }

  }

  // Does nothing unless the tests run as root. FTW_PHYS and lchown both keep to the links
  // themselves, so a link in the tree cannot change the owner of a file outside it. The first
  // failure returns 1, which ends the walk.
  void giveToNobody(const std::string& dir) {
    if (!dropsRoot()) return;
    nftw(dir.c_str(),
         [](const char* path, const struct stat*, int, struct FTW*) {
           return lchown(path, nobody, nobody) == 0 ? 0 : 1;
         },
         16, FTW_PHYS);
  }

  bool dropRoot() {
    // The order matters: setgroups and setgid need root's rights, which setuid gives up for good,
    // so it comes last. Without root there is nothing to drop and the answer is true.
    return !dropsRoot() || (setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0);
  }

  uid_t viewerUid() { return dropsRoot() ? nobody : geteuid(); }

  std::string runnableByNobody(const std::string& program) {
    if (!dropsRoot()) return program;
    // Each program is probed once per test run, and the answer is kept whether it was the program
    // itself or a copy.
    static std::map<std::string, std::string> copies;
    auto known = copies.find(program);
    if (known != copies.end()) return known->second;

    zortest::SpawnSetup check;
    check.args = {"test", "-x", program};
    // The probe runs as the other account because root's own access check would say nothing about
    // folders closed to that account.
    check.switchUser = true;
    check.uid = check.gid = nobody;
    const bool runnable = zortest::runToEnd(check) == 0;
    std::string path = program;
    if (!runnable) {
      // Static, so that the copies stay in place for later processes until the test program ends.
      static zortest::ScratchDir dir("zorE2eBin");
      chmod(dir.path().c_str(), 0755);
      // Keeps only the file name: "/a/b/prog" becomes "prog" in the scratch folder. With no slash,
      // npos + 1 wraps to 0 and the whole name is kept.
      path = dir.at(program.substr(program.rfind('/') + 1));
      std::ifstream in(program, std::ios::binary);
      std::ofstream out(path, std::ios::binary);
      out << in.rdbuf();
      // Closed before anyone runs the copy: this flushes the last bytes, and Linux refuses to
      // execute a file still open for writing.
      out.close();
      chmod(path.c_str(), 0755);
    }
    copies[program] = path;
    return path;
  }

  bool pollUntil(const std::function<bool()>& check, int timeoutMs) {
    return zortest::waitUntil(check, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
                              std::chrono::milliseconds(timeoutMs));
  }

  size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Moves on by one character, not by the length of part, so overlaps count: "aa" is found in
    // "aaaa" at 0, 1 and 2, which gives 3.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
  }

  bool wholeRequestAfter(const std::string& record, const std::string& after, int& width, int& height) {
    size_t at = record.find(after);
    if (at == std::string::npos) return false;
    const std::string head = "FramebufferUpdateRequest incremental=0 x=0 y=0 w=";
    size_t request = record.find(head, at + after.size());
    // Reads on right behind "w=": a record going on with "640 h=480" sets width to 640 and height
    // to 480. Both numbers must be there, so a line cut off after the width gives false.
    return request != std::string::npos &&
           sscanf(record.c_str() + request + head.size(), "%d h=%d", &width, &height) == 2;
  }

  std::string buildPath(const std::string& relative) { return ZOR_BINARY_DIR "/" + relative; }

  Process::Process(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, bool asNobody) {
    int out[2];
    // Close-on-exec keeps these two descriptors out of other programs started while they are open.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    zortest::SpawnSetup setup;
    setup.args = {program};
    setup.args.insert(setup.args.end(), args.begin(), args.end());
    setup.env = env;
    setup.out = setup.err = out[1];
    setup.switchUser = asNobody && dropsRoot();
    setup.uid = setup.gid = nobody;
    // A group of its own: were the shell that started the run to exit
    // while a test holds this process stopped, the run's group would be
    // left orphaned with a stopped member, which the kernel hangs up.
    // Keyboard signals miss it too, so it ends with the test program
    // instead.
    setup.ownGroup = true;
    setup.deathSignal = SIGTERM;
    try {
      pid = zortest::spawn(setup);
    } catch (...) {
      close(out[0]);
      close(out[1]);
      throw;
    }
    // The parent must not keep the write end: with it open, reads would never meet the end of the
    // output and finish would not return.
    close(out[1]);
    outFd = out[0];
  }

  std::string Process::state() const { return pid > 0 ? zortest::childState(pid) : "reaped"; }

  Process::~Process() {
    int status = 0;
    // With WNOHANG this reaps only a child that has already ended, which is the unasked end to
    // report. After finish, pid is -1 and neither this nor the stop below applies.
    if (watched && pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
      std::string how = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                          : "signal " + std::to_string(WTERMSIG(status));
      ADD_FAILURE() << "the program ended during the test (" << how << ")" << outputOnce();
      pid = -1;
    }
    if (pid > 0) {
      // Asked first, so that the viewer removes its control socket; killed
      // when it does not end by itself.
      kill(pid, SIGTERM);
      if (!pollUntil([this] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5000)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    if (outFd >= 0) close(outFd);
  }

  // With the prefix "PORT ", the line "PORT 5901" gives "5901". A line that is just the prefix
  // gives "", the same as no line at all.
  std::string Process::waitForLine(const std::string& prefix) {
    return waitForMatch([&](const std::string& line) {
      return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size())
                                                          : std::optional<std::string>();
    });
  }

  std::string Process::waitForLineWith(const std::string& text) {
    return waitForMatch([&](const std::string& line) {
      return line.find(text) != std::string::npos ? line : std::optional<std::string>();
    });
  }

  std::string Process::waitForMatch(
    const std::function<std::optional<std::string>(const std::string&)>& match) {
    char buf[1024];
    // A line that never comes fails the test instead of hanging it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      size_t start = 0;
      // Looks only at whole lines; a last piece without its newline stays in pending until more is
      // read. Lines that do not match stay too, and are tried again on the next round or by a
      // later call.
      for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        if (std::optional<std::string> found = match(pending.substr(start, nl - start))) {
          // Drops the matching line together with all lines before it, so a later wait cannot find
          // those any more.
          pending.erase(0, nl + 1);
          return *found;
        }
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      struct pollfd p = {outFd, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) return "";
      ssize_t n = read(outFd, buf, sizeof(buf));
      if (n <= 0) return "";
      pending.append(buf, n);
    }
  }

  std::string Process::output() {
    char buf[4096];
    struct pollfd p = {outFd, POLLIN, 0};
    // Stops after 200 ms of silence or at the end of the output. Nothing is taken out of pending,
    // so a later wait can still match these lines.
    while (outFd >= 0 && poll(&p, 1, 200) == 1) {
      ssize_t n = read(outFd, buf, sizeof(buf));
      if (n <= 0) break;
      pending.append(buf, n);
    }
    return pending;
  }

  std::string Process::outputOnce() {
    if (outputShown) return "";
    outputShown = true;
    return "; its output:\n" + output();
  }

  // Reads to the end of the output before waiting, since a child blocked on a full pipe could not
  // exit. Setting pid to -1 then keeps the destructor from signalling a number the system may
  // reuse.
  int Process::finish(std::string* rest) {
    char buf[4096];
    ssize_t n;
    while ((n = read(outFd, buf, sizeof(buf))) > 0) pending.append(buf, n);
    if (rest) *rest = pending;
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::optional<int> Process::finishWithin(int timeoutMs, std::string* rest) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto ended = [this] {
      siginfo_t info = {};
      // WNOWAIT leaves the ended child to be reaped by finish, which needs its status. While the
      // child runs, waitid succeeds and si_pid stays 0; an error counts as ended, so that the loop
      // cannot wait on a child that is gone.
      return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
    };
    bool open = outFd >= 0;
    // A process that fills the pipe would never end while nobody reads it.
    while (!ended()) {
      if (std::chrono::steady_clock::now() > deadline) {
        if (rest) *rest = pending;
        return std::nullopt;
      }
      struct pollfd p = {outFd, POLLIN, 0};
      if (!open || poll(&p, 1, 10) != 1) {
        // At the end of the output poll would return at once every time, so the sleep keeps the
        // loop from spinning until the child exits.
        if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      char buf[4096];
      ssize_t n = read(outFd, buf, sizeof(buf));
      if (n > 0)
        pending.append(buf, n);
      else
        open = false;
    }
    return finish(rest);
  }

  namespace {

    // Built before the process so that it exists and belongs to the account
    // the viewer runs as.
    std::string preparedHome(zortest::ScratchDir& home) {
      giveToNobody(home.path());
      return home.path();
    }

  }

  std::vector<std::string> quietOptions() {
    // Servers of the tests hang up on purpose: no reconnection either.
    // The toolbar's strip would cover the top rows of the picture.
    return {"WarnUnencrypted=0", "SecurityNotificationTimeout=0", "HideCloseAlert=1", "AutoReconnect=0",
            "EnableToolbar=0"};
  }

  namespace {
    std::vector<std::string> withNotices(const std::vector<std::string>& args, bool notices) {
      if (notices) return args;
      std::vector<std::string> quiet = quietOptions();
      quiet.insert(quiet.end(), args.begin(), args.end());
      return quiet;
    }
  }

  namespace {
    // GTK 2 keeps a few bytes of every icon it loads and of its first
    // theme look-up for good; only full unwinding finds the calls in the
    // libraries, which have no frame pointers.
    std::map<std::string, std::string> viewerEnv(zortest::ScratchDir& home, const std::string& display) {
      static zortest::ScratchDir dir("zorE2eLsan");
      static const std::string suppressions = [] {
        // Opened up so that the viewer can read the file when it runs under the other account.
        chmod(dir.path().c_str(), 0755);
        dir.write("gtk.supp", "leak:gtk::gtk_icon_info_load_icon\nleak:gtk::gtk_icon_theme_choose_icon\n");
        return dir.at("gtk.supp");
      }();
      const char* asan = getenv("ASAN_OPTIONS");
      // The test run's own ASAN_OPTIONS are kept, with the unwinding option added after a colon:
      // "a=1" becomes "a=1:fast_unwind_on_malloc=0".
      return {{"HOME", preparedHome(home)},
              {"DISPLAY", display},
              {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":fast_unwind_on_malloc=0"},
              {"LSAN_OPTIONS", "suppressions=" + suppressions}};
    }
  }

  namespace {
    std::string& viewerProgram() {
      static std::string program = buildPath("zorviewer/zorviewer");
      return program;
    }
  }

  void setViewerProgram(const std::string& path) { viewerProgram() = path; }

  Viewer::Viewer(const std::string& display, const std::vector<std::string>& args,
                 bool securityNotices)
    : Viewer(display, args, nullptr, securityNotices) {}

  Viewer::Viewer(const std::string& display, const std::vector<std::string>& args,
                 zortest::ScratchDir& sharedHome, bool securityNotices)
    : Viewer(display, args, &sharedHome, securityNotices) {}

  // The other two constructors end up here. The member home is declared before process, so it
  // exists when the environment is built and is removed only after the viewer has stopped.
  Viewer::Viewer(const std::string& display, const std::vector<std::string>& args,
                 zortest::ScratchDir* sharedHome, bool securityNotices)
    : process(runnableByNobody(viewerProgram()), withNotices(args, securityNotices),
              viewerEnv(sharedHome ? *sharedHome : home, display), true) {
    process.failOnUnaskedEnd();
  }

  ServerProcess::ServerProcess(std::vector<std::string> options) {
    start(std::move(options));
    address_ = "127.0.0.1::" + port;
  }

  ServerProcess::ServerProcess(std::vector<std::string> options, zortest::TcpLine& line) {
    options.insert(options.end(), {"--listen", line.serverAddress()});
    // The program is forked there, and stays there.
    line.inServerNamespace([&] { start(std::move(options)); });
    // The member port keeps the number the server itself reported; the address carries the one the
    // line offers on the client's side.
    address_ = line.clientAddress() + "::" + std::to_string(line.clientPort(std::stoi(port)));
  }

  void ServerProcess::start(std::vector<std::string> options) {
    options.insert(options.end(), {"--record", dir.at("record"), "--pace-record", dir.at("pace")});
    process.reset(new Process(buildPath("tests/support/zor-scripted-server"), options));
    port = process->waitForLine("PORT ");
    // It ran: its output says why it gave no port, or its state where it
    // stands (a start that hangs, a crash before its first line). Its
    // output may end a moment before it can be reaped.
    if (port.empty()) {
      pollUntil([this] { return process->state() != "still running"; }, 1000);
      throw std::runtime_error("the scripted server did not start: no port line (" + process->state() + ")" +
                               process->outputOnce());
    }
  }

  // Runs before the members go, so the folder with the pace file is still there to read.
  ServerProcess::~ServerProcess() { zortest::notePaceLossesFrom(dir.at("pace")); }

  std::string ServerProcess::record() const { return zortest::ScratchDir::read(dir.at("record")); }

  void ServerProcess::hangUp() const { kill(process->pid, SIGUSR1); }

  zortest::ScriptedServer::Progress ServerProcess::progress() const {
    zortest::ScriptedServer::Progress p;
    union sigval question = {};
    // Each question has a new number, and the answer must begin with it, so a late answer to an
    // earlier question is passed over. The space after the number keeps "#1 " from matching "#12
    // ".
    question.sival_int = ++asked_;
    if (sigqueue(process->pid, SIGUSR2, question) == 0)
      zortest::ScriptedServer::Progress::parse(process->waitForLine("#" + std::to_string(asked_) + " "), p);
    return p;
  }

  const std::string& display() {
    // Started by the first call and kept until the test program ends.
    static zortest::Xvfb xvfb;
    return xvfb.display();
  }

}
