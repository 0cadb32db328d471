#include <gtest/gtest.h>

#include "tests/e2e/Process.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Spawn.h"
#include "tests/support/TestSocket.h"
#include "tests/support/Xvfb.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

  struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
  };

  // The program with a scratch HOME and the given environment changes (an
  // empty value unsets); standard output goes to a file, standard error
  // through a pipe so that a test can wait for a line.
  class Viewer {
  public:
    // files: written below HOME before the start. argv0: the program's name
    // in its own arguments, when not its path.
    Viewer(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
           const std::map<std::string, std::string>& files = {}, const std::string& argv0 = "")
      : outFile(home.at("stdout")) {
      for (const auto& f : files) {
        for (size_t slash = f.first.find('/'); slash != std::string::npos;
             slash = f.first.find('/', slash + 1))
          mkdir(home.at(f.first.substr(0, slash)).c_str(), 0700);
        home.write(f.first, f.second);
      }
      env.emplace("HOME", home.path());
      env.emplace("DISPLAY", "");
      // Run as root the program takes HOME from the account; an account
      // without privileges keeps the scratch HOME and cannot reach the
      // system's log or configuration.
      e2e::giveToNobody(home.path());
      std::string viewerPath = e2e::runnableByNobody(e2e::buildPath("zorviewer/zorviewer"));
      int errPipe[2];
      if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (out < 0) throw std::runtime_error("cannot write " + outFile);
      e2e::giveToNobody(outFile);
      zortest::SpawnSetup setup;
      setup.program = viewerPath;
      setup.args = {argv0.empty() ? viewerPath : argv0};
      setup.args.insert(setup.args.end(), args.begin(), args.end());
      setup.env = env;
      setup.out = out;
      setup.err = errPipe[1];
      setup.switchUser = geteuid() == 0;
      setup.uid = setup.gid = e2e::viewerUid();
      try {
        pid = zortest::spawn(setup);
      } catch (...) {
        close(out);
        close(errPipe[0]);
        close(errPipe[1]);
        throw;
      }
      close(out);
      close(errPipe[1]);
      errFd = errPipe[0];
    }
    ~Viewer() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      if (errFd >= 0) close(errFd);
    }

    // Reads standard error until it holds text; false at its end, or
    // after a minute without it.
    bool waitForError(const std::string& text) {
      char buf[4096];
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (err.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        struct pollfd p = {errFd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
        ssize_t n = read(errFd, buf, sizeof(buf));
        if (n <= 0) return false;
        err.append(buf, n);
      }
      return true;
    }

    Outcome finish() {
      Outcome r;
      r.err = err + zortest::ScratchDir::readToEnd(errFd);
      int status = 0;
      waitpid(pid, &status, 0);
      pid = -1;
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      r.out = zortest::ScratchDir::read(outFile);
      return r;
    }

    zortest::ScratchDir home{"zorMain"};
    std::string outFile;
    std::string err;
    pid_t pid = -1;
    int errFd = -1;
  };

  Outcome run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    return Viewer(args, std::move(env)).finish();
  }

  bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  // The plain files below a folder, at any depth.
  std::vector<std::string> filesBelow(const std::string& dir) {
    std::vector<std::string> files;
    DIR* d = opendir(dir.c_str());
    if (!d) return files;
    while (struct dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = dir + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> inner = filesBelow(path);
        files.insert(files.end(), inner.begin(), inner.end());
      } else if (S_ISREG(st.st_mode)) {
        files.push_back(path);
      }
    }
    closedir(d);
    return files;
  }

}

TEST(Main, HelpWorksWithoutADisplay) {
  for (const char* word : {"-help", "--HELP", "-h", "/?"}) {
    Outcome r = run({word});
    EXPECT_EQ(0, r.status) << word;
    EXPECT_TRUE(contains(r.out, "Usage: zorviewer [OPTION...]\n"
                                "       zorviewer [OPTION...] COMMAND\n\nCommands:\n"
                                "  HOST[:DISPLAY]          Connect to DISPLAY on HOST.\n"
                                "  -h[elp] [all]           Provide [advanced] usage information.\n"))
      << r.out;
    // The listening feature's command, then the connection file's option.
    size_t listen = r.out.find("\n  -listen");
    size_t options = r.out.find("\n\nOptions are parameters, and also the following:\n");
    size_t config = r.out.find("\n  -config FILE");
    EXPECT_TRUE(listen < options && options < config) << r.out;
    EXPECT_TRUE(contains(r.out, "Parameters can be turned on with -<param>"));
    EXPECT_TRUE(contains(r.out, "Global parameters:"));
    EXPECT_FALSE(contains(r.out, "ConnectInParallel"));
    EXPECT_FALSE(contains(r.out, "\n  display "));
    EXPECT_FALSE(contains(r.out, "\n  ppmm "));
    EXPECT_FALSE(contains(r.out, "\n  TextSizeFactor "));
  }
}

// The usage text opens with the log files' banner: plain ASCII, wrapped.
TEST(Main, HelpBeginsWithTheBanner) {
  Outcome r = run({"-help"});
  std::string banner = r.out.substr(0, r.out.find("\n\nUsage:"));
  EXPECT_EQ(0u, banner.find("Zor(R) Viewer ")) << banner;
  EXPECT_TRUE(contains(banner, "\nCopyright (C) 2026 Quennet. All rights reserved.\n")) << banner;
  EXPECT_TRUE(std::all_of(banner.begin(), banner.end(), [](unsigned char c) { return c < 0x80; }))
    << banner;
  for (size_t at = 0, nl; at < banner.size(); at = nl + 1) {
    nl = std::min(banner.find('\n', at), banner.size());
    EXPECT_LE(nl - at, 79u) << banner.substr(at, nl - at);
  }
}

TEST(Main, HelpAllListsHiddenParametersButNoUnderscoreNames) {
  Outcome r = run({"-h", "ALL"});
  EXPECT_EQ(0, r.status);
  EXPECT_TRUE(contains(r.out, "\n  ConnectInParallel - Behavior when multiple servers"));
  EXPECT_TRUE(contains(r.out, "\n  display        - The X display"));
  EXPECT_TRUE(contains(r.out, "\n  ppmm           - Physical units per mm (default=4)"));
  EXPECT_TRUE(contains(r.out, "\n  TextSizeFactor - Factor for text size on this system, normal being 100"));
  EXPECT_FALSE(contains(r.out, "\n  _"));
}

TEST(Main, ColorCubeSizeStartsAtSixAndTheCommandLineWins) {
  EXPECT_TRUE(contains(run({"-help", "all"}).out, "displays (2 to 6) (default=6)"));
  EXPECT_TRUE(contains(run({"ColorCubeSize=3", "-help", "all"}).out, "(default=3)"));
}

TEST(Main, HelpXmlPrintsTheParameterSetAndFails) {
  Outcome r = run({"-help", "xml"});
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(contains(r.out, "<?xml"));
  EXPECT_FALSE(contains(r.out, "_BadUtf8Assert"));
}

// A refused secret is named on the terminal without its value, in every
// form, before and after "-listen" and "--".
TEST(Main, ARefusedSecretIsNamedWithoutItsValue) {
  zortest::LoopbackPort port(false);
  const std::string secret = "zz0123456789abcdef";
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
    {{"-Ticket=" + secret}, "-Ticket=<hidden>"},
    {{"-listen", port.port, "-Ticket=" + secret}, "-Ticket=<hidden>"},
    {{"-listen", "Ticket=" + secret}, "Ticket=<hidden>"},
    {{"-listen", port.port, "--", "Ticket=" + secret}, "Ticket=<hidden>"},
    {{"-listen", port.port, "--", "--ticket=" + secret}, "--ticket=<hidden>"},
    {{"-listen", "--", "ProxyPassword=" + secret}, "ProxyPassword=<hidden>"},
    {{"--", "-ProxyPassword=" + secret}, "-ProxyPassword=<hidden>"},
    {{"--", "-Ticket", secret}, "-Ticket"},
    {{"--", "Ticket", secret}, "Ticket"},
    {{"--", "-ProxyPassword", secret}, "-ProxyPassword"},
    {{"Ticket", secret}, "Ticket"},
    // A password inside the proxy's address.
    {{"--", "ProxyServer=ann:" + secret + "@proxy"}, "ProxyServer=ann:<hidden>@proxy"},
    {{"-listen", port.port, "--", "-ProxyServer", "ann:" + secret + "@proxy"}, "-ProxyServer"},
  };
  for (const Case& c : cases) {
    Viewer viewer(c.args);
    Outcome r = viewer.finish();
    EXPECT_EQ(1, r.status) << c.shown;
    EXPECT_EQ("Bad argument '" + c.shown + "'.  Run with -help for usage.\n", r.err);
    EXPECT_FALSE(contains(r.out, secret)) << r.out;
    // Nothing was looked up or logged: no file the program left holds it.
    for (const std::string& file : filesBelow(viewer.home.path()))
      EXPECT_FALSE(contains(zortest::ScratchDir::read(file), secret)) << c.shown << ": " << file;
  }
}

namespace {

  std::string commandLineOf(const std::string& pid) {
    std::string text = zortest::ScratchDir::read("/proc/" + pid + "/cmdline");
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
  }

  // The processes running the program with that HOME whose command line
  // holds the word: other tests' viewers have homes of their own.
  std::vector<std::string> processesWith(const std::string& program, const std::string& home,
                                         const std::string& word) {
    char real[PATH_MAX];
    std::string wanted = realpath(program.c_str(), real) ? real : program;
    std::vector<std::string> pids;
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr) {
      std::string pid = e->d_name;
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      char exe[PATH_MAX];
      ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), exe, sizeof(exe) - 1);
      if (n <= 0 || std::string(exe, n) != wanted) continue;
      std::string environment = zortest::ScratchDir::read("/proc/" + pid + "/environ");
      if (!contains(environment, std::string("HOME=") + home + '\0')) continue;
      if (contains(commandLineOf(pid), " " + word + " ")) pids.push_back(pid);
    }
    if (proc) closedir(proc);
    return pids;
  }

  // A listening daemon started with args on address:port, called in by a
  // server once. Its child viewer shares its standard error and logs the
  // options it was given as its session starts: each of lines must come,
  // and no command line may hold secret. The child ends with the check.
  void expectChildLogs(const zortest::Xvfb& xvfb, const std::string& address, const std::string& port,
                       std::vector<std::string> args, const std::vector<std::string>& lines,
                       const std::string& secret) {
    args.insert(args.begin(), {"TcpListenAddresses=" + address,
                               "Log=CFeatureListenMode:stderr:30,Configuration:stderr:30"});
    Viewer daemon(args, {{"DISPLAY", xvfb.display()}});
    ASSERT_TRUE(daemon.waitForError("Listening for reverse connections on port " + port))
      << daemon.err;
    std::string line = commandLineOf(std::to_string(daemon.pid));
    EXPECT_FALSE(contains(line, secret)) << line;

    zortest::TestSocket server = zortest::TestSocket::connectLoopback(std::stoi(port), address.c_str());
    for (const std::string& expected : lines)
      EXPECT_TRUE(daemon.waitForError(expected)) << expected << "\n" << daemon.err;
    std::string program = e2e::runnableByNobody(e2e::buildPath("zorviewer/zorviewer"));
    std::vector<std::string> children = processesWith(program, daemon.home.path(), "-listenerchild");
    EXPECT_EQ(1u, children.size());
    for (const std::string& child : children) {
      std::string childLine = commandLineOf(child);
      EXPECT_FALSE(contains(childLine, secret)) << childLine;
      EXPECT_TRUE(contains(childLine, " -listeneroptions ")) << childLine;
      kill(std::stoi(child), SIGKILL);
    }
  }

}

// The whole command line is read, and its secrets hidden, before the
// listening daemon starts: options after "-listen PORT" reach the daemon
// and its children, and no command line shows the secret.
TEST(Main, OptionsAfterListenReachTheDaemonAndItsChildren) {
  zortest::Xvfb xvfb;
  zortest::LoopbackPort port(false);
  const std::string secret = "0123456789abcdef";
  expectChildLogs(xvfb, "127.0.0.1", port.port, {"-listen", port.port, "-Ticket=" + secret},
                  {"Ticket=<hidden> (Preference)"}, secret);
}

// A setting where the port may stand is that setting: the daemon takes the
// default port, here on a loopback address of this test's own.
TEST(Main, ASettingRightAfterListenReachesTheChild) {
  zortest::Xvfb xvfb;
  std::string address = "127.54." + std::to_string(getpid() % 250) + "." + std::to_string(getpid() / 250 % 250 + 1);
  const std::string secret = "0123456789abcdef";
  struct Case {
    std::string setting, logged;
  } cases[] = {
    {"Ticket=" + secret, "Ticket=<hidden> (Preference)"},
    {"ProxyPassword=" + secret, "ProxyPassword=<hidden> (Preference)"},
    {"ProxyServer=socks5://ann:" + secret + "@127.0.0.1:1080",
     "ProxyServer=socks5://ann:<hidden>@127.0.0.1:1080 (Preference)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.substr(0, c.setting.find('=')));
    expectChildLogs(xvfb, address, "5500", {"-listen", c.setting}, {c.logged}, secret);
  }
}

// A connection file given to the daemon sets what it sets in each child,
// handed over as the command line's settings are.
TEST(Main, AConnectionFileGivenToTheDaemonReachesItsChildren) {
  zortest::Xvfb xvfb;
  zortest::LoopbackPort port(false);
  const std::string secret = "0123456789abcdef";
  zortest::ScratchDir dir("zorMainConfig");
  dir.write("saved.zor", "[Connection]\nHost=pc\n[Options]\nUserName=fromfile\nProxyPassword=" + secret + "\n");
  e2e::giveToNobody(dir.path());
  expectChildLogs(xvfb, "127.0.0.1", port.port,
                  {"-listen", port.port, "-config", dir.at("saved.zor"), "-Shared=0"},
                  {"UserName=fromfile (Preference)", "ProxyPassword=<hidden> (Preference)",
                   "Shared=0 (Preference)"},
                  secret);
}

// A program that cannot find its own file fails before it knows which
// words are secrets: its box waits with every word turned to dots.
TEST(Main, FailingBeforeTheSecretsAreKnownHidesEveryWord) {
  zortest::Xvfb xvfb;
  Viewer viewer({"-Ticket", "0a1b2c3d", "-ProxyPassword=pw4711", "host"}, {{"DISPLAY", xvfb.display()}}, {},
                "zorviewer-not-in-path");
  ASSERT_TRUE(viewer.waitForError("Error: could not find program executable")) << viewer.err;
  EXPECT_EQ("zorviewer-not-in-path ....... ........ ..................... .... ",
            commandLineOf(std::to_string(viewer.pid)));
}

TEST(Main, UnknownArgumentFailsWithoutABox) {
  Outcome r = run({"-bogus"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Bad argument '-bogus'.  Run with -help for usage.\n", r.err);
  // An old name whose value is refused counts as not taken.
  r = run({"-8bit=maybe"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Bad argument '-8bit=maybe'.  Run with -help for usage.\n", r.err);
}

// The display that fails to open names where DISPLAY pointed.
TEST(Main, DisplayComesFromTheEnvironmentTheCommandLineOrAFile) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::string expected;
  } cases[] = {
    {{"host"}, "", "\":4711\""},
    {{"display=:4712", "host"}, "", "\":4712\""},
    {{"-display", ":4713", "host"}, "display=:4719\n", "\":4713\""},
    {{"host"}, "display=:4714\n", "\":4714\""},
    {{"display=", "host"}, "", "\":4711\""},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> files;
    if (!c.file.empty()) files[".zor/config.d/zorviewer"] = c.file;
    Outcome r = Viewer(c.args, {{"DISPLAY", ":4711"}}, files).finish();
    EXPECT_EQ(1, r.status) << c.expected;
    EXPECT_TRUE(contains(r.err, "main: unable to open display " + c.expected)) << r.err;
  }
}

TEST(Main, TerminationSignalEndsTheLoopWithStatusOne) {
  zortest::Xvfb xvfb;
  // Without a host the session waits for the user; logging every value
  // shows it has started, after the signals were routed.
  Viewer viewer({"Log=main:stderr:30,Configuration:stderr:100"}, {{"DISPLAY", xvfb.display()}});
  ASSERT_TRUE(viewer.waitForError("(Default)")) << viewer.err;
  kill(viewer.pid, SIGTERM);
  Outcome r = viewer.finish();
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(contains(r.err, "main: got signal SIGTERM")) << r.err;
}
