// scripts/test-busy, the suite's run beside busy loops.

#include "tests/support/Spawn.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

  // The script started with args, its output thrown away.
  pid_t startScript(const std::vector<std::string>& args) {
    zortest::SpawnSetup setup;
    setup.args = {"bash", std::string(ZOR_SOURCE_DIR) + "/scripts/test-busy"};
    setup.args.insert(setup.args.end(), args.begin(), args.end());
    setup.out = setup.err = zortest::SpawnSetup::kDevNull;
    return zortest::spawn(setup);
  }

  int exitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::vector<pid_t> childrenOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> out;
    for (pid_t child; file >> child;) out.push_back(child);
    return out;
  }

  // Gone, or a zombie nobody has reaped yet.
  bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  }

  // Counts that bash's arithmetic would misread (or none to run) are a
  // usage error, never a run on an idle machine that passes.
  TEST(TestBusy, CountsThatAreNotDecimalAreRefused) {
    for (std::vector<std::string> counts : std::vector<std::vector<std::string>>{
           {"2.5"}, {"08"}, {"1", "1.5"}, {"1", "0"}, {"-1"}, {"x"}}) {
      std::vector<std::string> args = counts;
      args.insert(args.end(), {"--", "true"});
      EXPECT_EQ(2, exitStatus(startScript(args))) << ::testing::PrintToString(counts);
    }
    EXPECT_EQ(0, exitStatus(startScript({"0", "--", "true"})));
    EXPECT_EQ(1, exitStatus(startScript({"0", "--", "false"})));
  }

  // Killed where no trap runs, the script leaves no busy loop behind.
  TEST(TestBusy, LoopsEndWhenTheScriptIsKilled) {
    pid_t script = startScript({"1", "--", "sleep", "600"});
    size_t expected = static_cast<size_t>(sysconf(_SC_NPROCESSORS_ONLN)) + 1;
    std::vector<pid_t> children;
    pid_t command = 0;
    auto named = [](pid_t pid) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      comm >> name;
      return name;
    };
    ASSERT_TRUE(zortest::waitUntil([&] {
      children = childrenOf(script);
      for (pid_t child : children)
        if (named(child) == "sleep") command = child;
      return children.size() == expected && command != 0;
    })) << children.size() << " children";
    kill(script, SIGKILL);
    exitStatus(script);
    for (pid_t child : children) {
      if (child != command) {
        EXPECT_TRUE(zortest::waitUntil([&] { return ended(child); })) << child;
      }
    }
    // The command, and any loop left spinning.
    for (pid_t child : children)
      if (!ended(child)) kill(child, SIGKILL);
  }

} // namespace

// Counts bash's arithmetic would wrap, and an empty one, are refused: they
// ran on an idle machine, or no run at all, and passed.
TEST(TestBusyCounts, EmptyOrWrappingCountsAreRefused)
{
  const std::vector<std::vector<std::string>> cases{
    {""}, {"1", ""}, {"0", "9223372036854775808"}, {"18446744073709551616", "1"},
    {"0", "18446744073709551617"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--", "true"});
    EXPECT_EQ(exitStatus(startScript(all)), 2) << "LOOPS \"" << args[0] << "\"";
  }
  EXPECT_EQ(exitStatus(startScript({"0", "3", "--", "true"})), 0);
}

// A script killed outright, whose caller has not yet collected it (one that
// reads its output to the end first), leaves no loop running.
TEST(TestBusyLoops, EndWhileTheKilledScriptIsNotYetCollected)
{
  pid_t script = startScript({"1", "1", "--", "sleep", "600"});
  const size_t loops = static_cast<size_t>(sysconf(_SC_NPROCESSORS_ONLN));
  std::vector<pid_t> kids;
  ASSERT_TRUE(zortest::waitUntil([&] { return (kids = childrenOf(script)).size() > loops; }));
  kill(script, SIGKILL);
  bool loopsEnded = zortest::waitUntil([&] {
    int left = 0;
    for (pid_t k : kids) left += !ended(k);
    return left <= 1; // the command itself, which the kill did not reach
  });
  for (pid_t k : kids)
    if (!ended(k)) kill(k, SIGKILL);
  exitStatus(script);
  EXPECT_TRUE(loopsEnded) << "busy loops ran on after the script was killed";
}
