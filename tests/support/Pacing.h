#ifndef TESTS_SUPPORT_PACING_H
#define TESTS_SUPPORT_PACING_H

#include <chrono>
#include <string>

namespace zortest {

// Fixtures that pace bytes in time (a line's rate and delay, a server's own
// clock) note here each time they acted later than their own schedule by
// more than their line can absorb: a run of checks in which that happened
// measured some other line than the test set up. Thread-safe.
void notePaceLost(const char* fixture, std::chrono::microseconds late);

// What the fixtures noted since the process began.
struct PaceLosses {
  long count = 0;
  std::chrono::microseconds worst{0};
  // The fixture of the worst.
  std::string fixture;
};
PaceLosses paceLosses();

// The calling thread asks to run ahead of ordinary work (real-time
// scheduling where the process may have it), so that a fixture keeps its
// pace on a machine whose cores are busy; where it may not, nothing changes.
void paceThisThread();

} // namespace zortest

#endif
