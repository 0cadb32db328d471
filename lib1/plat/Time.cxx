/*
 * Converts between Unix times, calendar dates and 100-nanosecond ticks, and measures and waits out
 * intervals. Wall-clock values are counted from 1970 and shifted by unixEpochTicks. Intervals use
 * monotonicTime instead, whose clock and starting point are chosen once per process, so setting
 * the system clock does not disturb sleepMs.
 */
#include "lib1/plat/Time.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <sys/select.h>

namespace {

  bool isLeap(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  }

  // month must be 1 to 12, as it indexes the table; isValidDate checks that before it calls.
  int daysInMonth(int64_t year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
  }

  // Days from 1970-01-01 to the first of January of year, in closed form so
  // that far-off years cost no loop (floor division throughout).
  int64_t daysBeforeYear(int64_t year) {
    // Plain division rounds toward zero, which would miscount leap years before year 1: for year
    // 0, y is -1 and -1 / 4 must give -1, not 0.
    auto floorDiv = [](int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
    int64_t y = year - 1;
    // Counts the leap years up to y. For 1973 that is 493 - 19 + 4 = 478 against 477 for 1970, so
    // the result is 3 * 365 + 1 = 1096 days.
    int64_t leapsBefore = floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400);
    const int64_t leapsBefore1970 = 1969 / 4 - 1969 / 100 + 1969 / 400;
    return (year - 1970) * 365 + (leapsBefore - leapsBefore1970);
  }

  struct MonotonicBias {
    clockid_t clock;
    struct timespec start;
  };

  const MonotonicBias& monotonicBias() {
    static MonotonicBias bias;
    static std::once_flag once;
    std::call_once(once, [] {
      // The coarse clock is taken only when its resolution is 1 ms or finer. Clock and start are
      // stored together because readings of different clocks cannot be subtracted from each other.
      struct timespec res;
      if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) == 0 && res.tv_sec == 0 &&
          res.tv_nsec <= 1000000 && clock_gettime(CLOCK_MONOTONIC_COARSE, &bias.start) == 0) {
        bias.clock = CLOCK_MONOTONIC_COARSE;
        return;
      }
      bias.clock = CLOCK_MONOTONIC;
      struct timespec ts;
      PLAT_ASSERT(!clock_gettime(1, &ts));
      bias.start = ts;
    });
    return bias;
  }

}

namespace plat {

  int64_t now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return timeFromTimeval(tv.tv_sec, tv.tv_usec);
  }

  int64_t timeFromUnix(int64_t seconds) { return seconds * ticksPerSecond + unixEpochTicks; }

  int64_t timeFromTimeval(int64_t seconds, int64_t microseconds) {
    return seconds * ticksPerSecond + microseconds * 10 + unixEpochTicks;
  }

  int64_t timeFromTimespec(int64_t seconds, int64_t nanoseconds) {
    return seconds * ticksPerSecond + nanoseconds / 100 + unixEpochTicks;
  }

  struct timeval timeToTimeval(int64_t ticks) {
    int64_t t = ticks - unixEpochTicks;
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(t / ticksPerSecond);
    tv.tv_usec = static_cast<suseconds_t>((t % ticksPerSecond) / 10);
    return tv;
  }

  void localTime(struct tm* out, int64_t ticks) {
    time_t secs = timeToTimeval(ticks).tv_sec;
    localtime_r(&secs, out);
  }

  void utcTime(struct tm* out, int64_t ticks) {
    time_t secs = timeToTimeval(ticks).tv_sec;
    gmtime_r(&secs, out);
  }

  bool isValidDate(int year, int month, int day, int hour, int minute, int second) {
    if (month < 1 || month > 12) return false;
    if (day < 1 || day > daysInMonth(year, month)) return false;
    // The casts turn negative values into huge ones, so one comparison checks both ends. A leap
    // second (60) is refused.
    return static_cast<unsigned>(hour) < 24 && static_cast<unsigned>(minute) < 60 &&
           static_cast<unsigned>(second) < 60;
  }

  int64_t makeTime(int year, int month, int day, int hour, int minute, int second) {
    ExceptionFmt invalid("invalid date (%d-%d-%dT%d:%d:%d)", year, month, day, hour, minute, second);
    if (!isValidDate(year, month, day, hour, minute, second)) throw invalid;
    int64_t days = daysBeforeYear(year);
    for (int m = 1; m < month; m++) days += daysInMonth(year, m);
    days += day - 1;
    int64_t ticks;
    // Years far from 1970 can exceed the 64-bit tick count, so each step that involves the date is
    // checked; the time within the day is too small to overflow by itself.
    if (__builtin_mul_overflow(days, ticksPerDay, &ticks) ||
        __builtin_add_overflow(ticks, unixEpochTicks, &ticks))
      throw invalid;
    int64_t within = hour * 36000000000LL + minute * 600000000LL + second * ticksPerSecond;
    if (__builtin_add_overflow(ticks, within, &ticks)) throw invalid;
    return ticks;
  }

  void appendTime(DString& out, const char* format, const struct tm* tm) {
    size_t start = out.length();
    for (size_t room = 16; room <= 2048; room *= 2) {
      out.reserve(start + room);
      size_t n = strftime(out.buf() + start, room, format, tm);
      if (n > 0) {
        out.resync();
        return;
      }
      // strftime returns 0 both for too little room and for empty output, and may leave the buffer
      // undefined, so the terminator is put back before the next try.
      out.buf()[start] = '\0';
    }
    out.resync();
    out.append("<date error>");
  }

  int64_t monotonicTime() {
    const MonotonicBias& bias = monotonicBias();
    struct timespec ts;
    PLAT_ASSERT(!clock_gettime(bias.clock, &ts));
    int64_t secs = ts.tv_sec - bias.start.tv_sec;
    long nsecs = ts.tv_nsec - bias.start.tv_nsec;
    // Borrows a second: from 5.9 s to 7.2 s the differences are 2 s and -700000000 ns, which
    // become 1 s and 300000000 ns, or 13000000 ticks.
    if (nsecs < 0) {
      secs--;
      nsecs += 1000000000L;
    }
    return secs * ticksPerSecond + nsecs / 100;
  }

  void sleepMs(int ms) {
    while (ms > 0) {
      int64_t start = monotonicTime();
      struct timeval tv;
      tv.tv_sec = ms / 1000;
      tv.tv_usec = (ms % 1000) * 1000;
      if (select(0, nullptr, nullptr, nullptr, &tv) < 0 && errno != EINTR)
        throw SystemException("select", errno);
      // Only time that has really passed is taken off: 250 ms interrupted after 100 ms leaves 150
      // for the next round. Rounding down can add a short extra wait, and the clamps keep ms from
      // growing or going negative.
      int64_t elapsed = (monotonicTime() - start) / ticksPerMs;
      if (elapsed < 0) elapsed = 0;
      if (elapsed > ms) elapsed = ms;
      ms -= static_cast<int>(elapsed);
    }
  }

}
