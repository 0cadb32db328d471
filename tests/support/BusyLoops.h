#ifndef TESTS_SUPPORT_BUSYLOOPS_H
#define TESTS_SUPPORT_BUSYLOOPS_H

#include <chrono>
#include <sched.h>
#include <sys/types.h>
#include <vector>

namespace zortest {

// Processes that only spin, as other programs on a loaded machine do:
// each is killed by its own process id when the object goes, and with the
// test program if that ends first.
class BusyLoops {
public:
  // count processes free to run on any core (0: one for each core).
  explicit BusyLoops(int count);
  // One process on the core the calling thread runs on now, and the thread
  // kept on that core until the object goes: the two share it.
  struct OnCallersCore {};
  explicit BusyLoops(OnCallersCore);
  ~BusyLoops();
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

  size_t size() const { return pids_.size(); }
  // The calling thread may run anywhere again; processes it started in
  // the meantime stay on the core with the spinning one.
  void releaseCaller();

private:
  // A spinning child, on cpu when not null.
  void start(const cpu_set_t* cpu);

  std::vector<pid_t> pids_;
  bool callerPinned_ = false;
  cpu_set_t callerCores_;
};

// This process is not run for about `aside`, as a machine busy with other
// work leaves a program aside, whatever its threads' scheduling: it stops
// itself and a child of its own starts it again. Throws
// std::runtime_error.
void leaveThisProcessAside(std::chrono::milliseconds aside);

} // namespace zortest

#endif
