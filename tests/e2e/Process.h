#ifndef TESTS_E2E_PROCESS_H
#define TESTS_E2E_PROCESS_H

#include "tests/support/ScratchDir.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TcpLine.h"
#include "tests/support/Wait.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

  // A program of the build run as a separate process in a process group
  // of its own, its standard output and error read through one pipe;
  // killed and reaped when it goes, and ended when the test program ends.
  class Process {
  public:
    // env: changes to the environment (an empty value unsets). asNobody:
    // drops root to an account without privileges first. Throws
    // std::runtime_error saying where the start stopped when the program
    // does not come to run.
    Process(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env = {}, bool asNobody = false);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Reads standard output until a line begins with prefix; the rest of
    // that line, or "" at the end of the output or after a minute.
    std::string waitForLine(const std::string& prefix);
    // The first line holding text, or "" at the end of the output or after
    // a minute.
    std::string waitForLineWith(const std::string& text);
    // Everything the process printed after what waitForLine read; waits
    // for its end and returns the exit status (-1 when killed).
    int finish(std::string* rest = nullptr);
    // As finish, but waits at most timeoutMs for the end, reading the
    // output meanwhile: no value while the process still runs (rest then
    // holds what it printed so far).
    std::optional<int> finishWithin(int timeoutMs, std::string* rest = nullptr);
    // What the process printed that waitForLine has not read, with what
    // comes within a moment.
    std::string output();
    // From now on the process ending before the test asks for it (finish,
    // or the stop at the end) is a failure of the test, showing its output.
    void failOnUnaskedEnd() { watched = true; }
    // "; its output:" and output() the first time, "" later: for the
    // failures a test reports about the process.
    std::string outputOnce();
    // "still running", or how it ended while nobody reaped it ("status N",
    // "signal N (name)"); "reaped" after finish.
    std::string state() const;

    pid_t pid = -1;

  private:
    // Reads lines until match gives a value for one.
    std::string waitForMatch(
      const std::function<std::optional<std::string>(const std::string&)>& match);

    int outFd = -1;
    std::string pending;
    bool watched = false;
    bool outputShown = false;
  };

  // The options that keep the viewer's notices, close alert, reconnection
  // and toolbar out of tests of other things.
  std::vector<std::string> quietOptions();

  // The viewer program the Viewers started from now on run (default the
  // build's own), e.g. an older build to compare against.
  void setViewerProgram(const std::string& path);

  // The viewer as a user would run it: a scratch HOME of its own and, when
  // the tests run as root, an account without privileges, so that neither
  // the real home nor the system's log or configuration is touched. Its
  // ending before the test finishes it fails the test.
  class Viewer {
  public:
    // Unless securityNotices is set, the viewer neither asks about an
    // unencrypted channel nor shows the encryption banner, hides its close
    // alert, does not reconnect and shows no toolbar, which tests of other
    // things would meet in their way.
    Viewer(const std::string& display, const std::vector<std::string>& args,
           bool securityNotices = false);
    // With the home folder of an earlier run, as the same user starting
    // the program again.
    Viewer(const std::string& display, const std::vector<std::string>& args,
           zortest::ScratchDir& sharedHome, bool securityNotices = false);
    // Either of the above: its own home when sharedHome is null.
    Viewer(const std::string& display, const std::vector<std::string>& args,
           zortest::ScratchDir* sharedHome, bool securityNotices = false);
    zortest::ScratchDir home{"zorE2e"};
    Process process;
  };

  // The scripted RFB server as its own program, recording every message
  // the viewer sends. The times it fell behind its own schedule (see
  // tests/support/Pacing.h) go into the test's ledger when it goes.
  class ServerProcess {
  public:
    explicit ServerProcess(std::vector<std::string> options);
    // The same in the line's server namespace, listening on its far end:
    // the viewer reaches it across the line.
    ServerProcess(std::vector<std::string> options, zortest::TcpLine& line);
    ~ServerProcess();
    std::string record() const;
    // The server's address as the viewer's command line takes it.
    std::string address() const { return address_; }
    // Hangs up on the viewer, which then ends.
    void hangUp() const;
    // How far the current client's session has gone (connection -1 also
    // when the server did not answer within a minute).
    zortest::ScriptedServer::Progress progress() const;

    zortest::ScratchDir dir{"zorE2eServer"};
    std::unique_ptr<Process> process;
    // The port it listens on.
    std::string port;

  private:
    void start(std::vector<std::string> options);

    std::string address_;
    // The questions progress asked, which number the answers.
    mutable int asked_ = 0;
  };

  // Polls check every few milliseconds until it holds or timeoutMs passes;
  // whether it held.
  bool pollUntil(const std::function<bool()>& check, int timeoutMs = zortest::kEventDeadline.count());

  // How often part stands in text (overlaps counted).
  size_t count(const std::string& text, const std::string& part);

  // In a server's record: the size of the first request for the whole
  // desktop, not incremental, after the first line holding after (the
  // desktop's size once the viewer took what that line records); false
  // while there is none.
  bool wholeRequestAfter(const std::string& record, const std::string& after, int& width, int& height);

  // The X display of one Xvfb that every test of the program shares.
  const std::string& display();

  std::string buildPath(const std::string& relative);

  // When the tests run as root: hands a scratch tree to the account without
  // privileges the programs then run as.
  void giveToNobody(const std::string& dir);
  // In a child about to run a program: drops root to that account; false
  // when that fails.
  bool dropRoot();
  // The user the viewer runs as: that account when the tests run as root.
  uid_t viewerUid();
  // A path of the program that account may run: the program itself, or a
  // copy in a scratch folder when the build lies below a private folder.
  std::string runnableByNobody(const std::string& program);

}

#endif
