#include "tests/support/Pacing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <vector>

namespace zortest {

namespace {

std::mutex lock;
PaceLosses losses;
std::vector<PaceLosses*> watches;
FILE* record = nullptr;

// How a program of its own records the refusal of real-time scheduling,
// with the error after it, for the test program to tell.
const char kRefusedMark[] = "!real-time refused ";

// Once per process, whichever fixture or thread meets it first: a program
// with a record leaves it to the test program, which tells it for all its
// fixtures and programs together.
void noteRealTimeRefused(int error)
{
  static std::atomic<bool> told{false};
  if (told.exchange(true))
    return;
  std::lock_guard<std::mutex> hold(lock);
  if (record) {
    fprintf(record, "%s%d\n", kRefusedMark, error);
    fflush(record);
    return;
  }
  fprintf(stderr,
          "note: real-time scheduling refused (%s): the fixtures that keep a pace run as ordinary work, which a "
          "busy machine may hold back\n",
          strerror(error));
}

void add(PaceLosses& to, const char* fixture, std::chrono::microseconds late)
{
  to.count++;
  if (late > to.worst) {
    to.worst = late;
    to.fixture = fixture;
  }
}

} // namespace

void notePaceLost(const char* fixture, std::chrono::microseconds late)
{
  std::lock_guard<std::mutex> hold(lock);
  add(losses, fixture, late);
  for (PaceLosses* watch : watches)
    add(*watch, fixture, late);
  if (record) {
    fprintf(record, "%s %lld\n", fixture, static_cast<long long>(late.count()));
    fflush(record);
  }
}

void notePaceLostPast(const char* fixture, std::chrono::steady_clock::time_point due,
                      std::chrono::steady_clock::duration tolerance)
{
  auto late = std::chrono::steady_clock::now() - due;
  if (late > tolerance)
    notePaceLost(fixture, std::chrono::duration_cast<std::chrono::microseconds>(late));
}

PaceLosses paceLosses()
{
  std::lock_guard<std::mutex> hold(lock);
  return losses;
}

PaceLossWatch::PaceLossWatch()
{
  std::lock_guard<std::mutex> hold(lock);
  watches.push_back(&seen_);
}

PaceLossWatch::~PaceLossWatch()
{
  std::lock_guard<std::mutex> hold(lock);
  watches.erase(std::find(watches.begin(), watches.end(), &seen_));
}

PaceLosses PaceLossWatch::seen() const
{
  std::lock_guard<std::mutex> hold(lock);
  return seen_;
}

bool recordPaceLossesIn(const std::string& path)
{
  std::lock_guard<std::mutex> hold(lock);
  if (record)
    fclose(record);
  record = fopen(path.c_str(), "a");
  return record != nullptr;
}

void notePaceLossesFrom(const std::string& path)
{
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, sizeof kRefusedMark - 1, kRefusedMark) == 0) {
      noteRealTimeRefused(atoi(line.c_str() + sizeof kRefusedMark - 1));
      continue;
    }
    size_t space = line.rfind(' ');
    if (space == std::string::npos)
      continue;
    long long us = 0;
    if (std::istringstream(line.substr(space + 1)) >> us)
      notePaceLost(line.substr(0, space).c_str(), std::chrono::microseconds(us));
  }
}

void paceThisThread()
{
  sched_param param{};
  param.sched_priority = 1;
  // Pid 0: the calling thread alone. Its threads and children start as
  // ordinary work, so that nothing else takes its place by inheritance.
  if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) != 0)
    noteRealTimeRefused(errno);
}

} // namespace zortest
