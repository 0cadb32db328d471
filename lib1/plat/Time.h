#ifndef LIB1_PLAT_TIME_H
#define LIB1_PLAT_TIME_H

#include <cstdint>
#include <ctime>
#include <sys/time.h>

// Time is a signed 64-bit count of 100-nanosecond ticks. Wall-clock time
// counts from 1601-01-01 00:00:00 UTC; monotonic time counts from the first
// reading of the monotonic clock in the process. Intervals are milliseconds.
namespace plat {

  class DString;

  const int64_t ticksPerMs = 10000;
  const int64_t ticksPerSecond = 10000000;
  const int64_t ticksPerDay = 864000000000LL;
  const int64_t unixEpochTicks = 116444736000000000LL;

  int64_t now();

  int64_t timeFromUnix(int64_t seconds);
  int64_t timeFromTimeval(int64_t seconds, int64_t microseconds);
  int64_t timeFromTimespec(int64_t seconds, int64_t nanoseconds);
  struct timeval timeToTimeval(int64_t ticks);

  void localTime(struct tm* out, int64_t ticks);
  void utcTime(struct tm* out, int64_t ticks);

  bool isValidDate(int year, int month, int day, int hour, int minute, int second);
  // The ticks of a UTC moment; throws "invalid date (...)" for an invalid
  // date or one whose ticks do not fit in 64 bits.
  int64_t makeTime(int year, int month, int day, int hour, int minute, int second);

  // Appends strftime output, growing the room from 16 to 2048 bytes;
  // appends "<date error>" when nothing fits (or the output is empty).
  // DString::appendTime is this operation.
  void appendTime(DString& out, const char* format, const struct tm* tm);

  int64_t monotonicTime();

  // Sleeps the whole time even when signals interrupt it.
  void sleepMs(int ms);

}

#endif
