#include "tests/support/Spawn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zortest;

namespace {

// The message spawn throws for setup, "" when the program started.
std::string startFailure(const SpawnSetup& setup)
{
  try {
    pid_t pid = spawn(setup);
    waitpid(pid, nullptr, 0);
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

// Children start while the test program's other threads allocate and free
// all the time, as a line's forwarder and a server's threads do: a child
// that allocated before exec could wait for ever on a lock one of them held
// at the fork (rarely: a few in a thousand starts beside four such threads).
TEST(Spawn, StartsWhileOtherThreadsAllocate)
{
  std::atomic<bool> stop{false};
  std::vector<std::thread> churn;
  for (int t = 0; t < 4; t++)
    churn.emplace_back([&stop, t] {
      std::vector<std::unique_ptr<std::string>> kept;
      for (unsigned r = static_cast<unsigned>(t) + 1; !stop; r = r * 1103515245 + 12345) {
        kept.emplace_back(new std::string(16 + r % 4000, 'x'));
        if (kept.size() > 64)
          kept.clear();
      }
    });
  SpawnSetup setup;
  setup.args = {"sh", "-c", "test \"$ZOR_SPAWN\" = set && test -z \"$ZOR_SPAWN_GONE\"", "an argument"};
  setup.env = {{"ZOR_SPAWN", "set"}, {"ZOR_SPAWN_GONE", ""}};
  setenv("ZOR_SPAWN_GONE", "inherited", 1);
  int failed = 0;
  std::string first;
  for (int i = 0; i < 30; i++) {
    try {
      if (runToEnd(setup) != 0)
        failed++;
    } catch (const std::runtime_error& e) {
      failed++;
      if (first.empty())
        first = e.what();
    }
  }
  stop = true;
  for (std::thread& t : churn)
    t.join();
  unsetenv("ZOR_SPAWN_GONE");
  EXPECT_EQ(0, failed) << first;
}

// A program that does not come to run says at which stage its child
// stopped, and why.
TEST(Spawn, SaysWhereTheStartStopped)
{
  int closed[2];
  ASSERT_EQ(0, pipe(closed));
  close(closed[0]);
  close(closed[1]);
  struct Case {
    std::vector<std::string> args;
    std::vector<int> keep;
    const char* told;
  };
  const Case cases[] = {
    {{"zor-no-such-program"}, {}, "zor-no-such-program did not start: running the program failed: No such file"},
    {{"/zor/no/such/program"}, {}, "running the program failed: No such file"},
    {{"/dev/null"}, {}, "running the program failed: Permission denied"},
    {{"true"}, {closed[0]}, "keeping descriptors open failed: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SpawnSetup setup;
    setup.args = c.args;
    setup.keep = c.keep;
    std::string told = startFailure(setup);
    EXPECT_NE(std::string::npos, told.find(c.told)) << c.args[0] << ": " << told;
  }
  SpawnSetup fine;
  fine.args = {"true"};
  EXPECT_EQ("", startFailure(fine));
}

// What a child not yet reaped has come to.
TEST(Spawn, ChildStateSaysHowItEnded)
{
  SpawnSetup setup;
  setup.args = {"sh", "-c", "read line; exit 3"};
  int input[2];
  ASSERT_EQ(0, pipe2(input, O_CLOEXEC));
  setup.in = input[0];
  pid_t pid = spawn(setup);
  close(input[0]);
  EXPECT_EQ("still running", childState(pid));
  ASSERT_EQ(1, write(input[1], "\n", 1));
  close(input[1]);
  siginfo_t info{};
  ASSERT_EQ(0, waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT));
  EXPECT_EQ("status 3", childState(pid));
  waitpid(pid, nullptr, 0);

  setup.args = {"sleep", "60"};
  setup.in = SpawnSetup::kInherit;
  pid = spawn(setup);
  kill(pid, SIGKILL);
  ASSERT_EQ(0, waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT));
  EXPECT_EQ(0u, childState(pid).find("signal 9 ("));
  waitpid(pid, nullptr, 0);
}

} // namespace
