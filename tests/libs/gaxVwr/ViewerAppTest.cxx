#include "tests/e2e/Process.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

  // The words after the program's name, as process listings show them.
  std::vector<std::string> shownArgs(pid_t pid) {
    std::string all = zortest::ScratchDir::read("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> words;
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\0', at);
      if (end == std::string::npos) end = all.size();
      words.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    if (!words.empty()) words.erase(words.begin());
    return words;
  }

  // A FIFO the program opens for reading at a step of its start-up: the
  // program waits there for as long as the test holds the writing end.
  class Holdpoint {
  public:
    explicit Holdpoint(const std::string& path) : path(path) {
      if (mkfifo(path.c_str(), 0666) != 0) ADD_FAILURE() << "mkfifo " << path;
      chmod(path.c_str(), 0666);
    }
    ~Holdpoint() { release(); }
    // Whether the program reached the step (opened the FIFO) in time.
    bool reached() {
      return e2e::pollUntil([&] {
        fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0;
      }, 60000);
    }
    void release() {
      if (fd >= 0) close(fd);
      fd = -1;
    }

  private:
    std::string path;
    int fd = -1;
  };

  std::string dots(const std::string& word) { return std::string(word.size(), '.'); }

}

// Before the options exist, start-up reads the locale's files, looks up
// the account and makes its folders, any of which may wait (a slow
// network file system): every word is dots while it does, and once the
// secrets are known every other word shows again, a password inside the
// proxy's address still as dots.
TEST(ViewerApp, EveryWordIsDotsUntilTheSecretsAreKnown) {
  zortest::ScratchDir home("zorViewerApp");
  zortest::ScratchDir locales("zorViewerAppLoc");
  chmod(locales.path().c_str(), 0755);
  mkdir(locales.at("xx_YY").c_str(), 0755);
  Holdpoint locale(locales.at("xx_YY/LC_MESSAGES"));
  // Read right after the command line is taken.
  mkdir(home.at(".zor").c_str(), 0700);
  mkdir(home.at(".zor/config.d").c_str(), 0700);
  Holdpoint preferences(home.at(".zor/config.d/zorviewer"));
  e2e::giveToNobody(home.path());

  const std::vector<std::string> args{"-ProxyPassword", "hunter2", "--Ticket=s3cret", "-Shared",
                                      "-ProxyServer", "ann:hunter3@proxy:3128", "-Log", "*:stderr:0",
                                      "127.0.0.1:1"};
  e2e::Process viewer(e2e::runnableByNobody(e2e::buildPath("zorviewer/zorviewer")), args,
                      {{"HOME", home.path()},
                       {"DISPLAY", ""},
                       {"LOCPATH", locales.path()},
                       {"LC_ALL", "xx_YY"}},
                      true);

  ASSERT_TRUE(locale.reached()) << viewer.outputOnce();
  std::vector<std::string> allDots;
  for (const std::string& word : args) allDots.push_back(dots(word));
  EXPECT_EQ(allDots, shownArgs(viewer.pid));
  locale.release();

  ASSERT_TRUE(preferences.reached()) << viewer.outputOnce();
  const std::vector<std::string> shown{"-ProxyPassword", dots("hunter2"), dots("--Ticket=s3cret"),
                                       "-Shared", "-ProxyServer", "ann:" + dots("hunter3") + "@proxy:3128",
                                       "-Log", "*:stderr:0", "127.0.0.1:1"};
  EXPECT_EQ(shown, shownArgs(viewer.pid));
}
