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

// Notes a loss for fixture when it acts now, later than due by more than
// tolerance.
void notePaceLostPast(const char* fixture, std::chrono::steady_clock::time_point due,
                      std::chrono::steady_clock::duration tolerance);

// What the fixtures noted since the process began.
struct PaceLosses {
  long count = 0;
  std::chrono::microseconds worst{0};
  // The fixture of the worst.
  std::string fixture;
};
PaceLosses paceLosses();

// What the fixtures note while it lives (one run of checks); several may
// live at once.
class PaceLossWatch {
public:
  PaceLossWatch();
  ~PaceLossWatch();
  PaceLossWatch(const PaceLossWatch&) = delete;
  PaceLossWatch& operator=(const PaceLossWatch&) = delete;

  PaceLosses seen() const;

private:
  PaceLosses seen_;
};

// A fixture run as a program of its own (zor-scripted-server) also writes
// each loss it notes from now on to path, a line each, which the test
// notes in its own ledger with notePaceLossesFrom. False when path cannot
// be written.
bool recordPaceLossesIn(const std::string& path);
void notePaceLossesFrom(const std::string& path);

// The calling thread asks to run ahead of ordinary work (real-time
// scheduling where the process may have it), so that a fixture keeps its
// pace on a machine whose cores are busy; where it may not, it runs as
// before, and the test program says so once on its standard error (a
// fixture run as a program of its own, through its record of losses).
// Threads and processes it starts later run as ordinary work.
void paceThisThread();

} // namespace zortest

#endif
