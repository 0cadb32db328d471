#ifndef TESTS_SUPPORT_SPAWN_H
#define TESTS_SUPPORT_SPAWN_H

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zortest {

// How a fixture's program is started: everything the child needs is built
// before the fork, so that the child makes only async-signal-safe calls
// until exec. The test program's other threads (a line's forwarder, a
// server's writer) may hold the allocator's locks at the fork, and the
// sanitizers' allocator does not take them around it: a child that
// allocates may wait on them for ever.
struct SpawnSetup {
  // args[0] names the program: a path, or a name looked up on PATH.
  std::vector<std::string> args;
  // The program run where it is not args[0] (args[0] then only the name
  // it is given).
  std::string program;
  // Changes to the environment; an empty value unsets.
  std::map<std::string, std::string> env;
  // Where standard input, output and error go: a descriptor, kInherit or
  // kDevNull.
  static constexpr int kInherit = -1;
  static constexpr int kDevNull = -2;
  int in = kInherit;
  int out = kInherit;
  int err = kInherit;
  // Descriptors opened close-on-exec that the program receives all the same.
  std::vector<int> keep;
  // An account to run as (root dropped first: no supplementary groups).
  bool switchUser = false;
  uid_t uid = 0;
  gid_t gid = 0;
  // A process group of its own.
  bool ownGroup = false;
  // Sent to it when the thread that started it ends (0: nothing); it does
  // not start at all when the test program has already gone.
  int deathSignal = 0;
};

// Starts setup's program and returns its pid once it runs. Where the
// child stops before that, throws std::runtime_error saying the stage it
// stopped at and why (the call that failed with its error, or how the
// child ended, or that it still sat there after wait, when it is killed).
pid_t spawn(const SpawnSetup& setup,
            std::chrono::milliseconds wait = std::chrono::milliseconds(60000));

// "status N", "signal N (name)" or "still running" for a child not yet
// reaped; waits for nothing and leaves it to be reaped.
std::string childState(pid_t pid);

// Runs setup's program to its end; its exit status, or 128 + the signal
// that ended it. Throws as spawn does.
int runToEnd(const SpawnSetup& setup);

} // namespace zortest

#endif
