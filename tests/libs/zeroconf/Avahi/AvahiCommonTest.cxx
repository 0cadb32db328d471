/*
 * Checks the run-time binding to the Avahi libraries, the text of its exceptions and the
 * conversion of deadlines to milliseconds.
 */
#include "libs/zeroconf/Avahi/AvahiCommon.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/time.h>

using namespace zeroconf::avahi;

TEST(AvahiBinding, LoadedOnlyWithEveryFunction) {
  EXPECT_TRUE(isLoaded());
  // The client library alone is not enough.
  AvahiApi partial("avahi-client,avahi-client[3]", "zor-missing-common[3]");
  // One missing function makes the whole binding count as not loaded, even though avahi_client_new
  // was found.
  EXPECT_FALSE(partial.loaded);
  EXPECT_NE(nullptr, partial.avahi_client_new.fn);
  EXPECT_EQ(nullptr, partial.avahi_strerror.fn);

  AvahiException e("avahi_client_new", AVAHI_ERR_NO_DAEMON);
  EXPECT_STREQ("avahi_client_new: Daemon not running (-26)", e.str());
  EXPECT_STREQ("AvahiException", e.typeName());
}

TEST(AvahiBinding, TimeoutsInWholeMilliseconds) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  struct timeval past = now;
  past.tv_sec -= 10;
  EXPECT_EQ(0, msUntil(past));
  struct timeval soon = now;
  soon.tv_sec += 2;
  int ms = msUntil(soon);
  struct timeval then;
  gettimeofday(&then, nullptr);
  // If 3500 us pass, the lower bound is 1996 ms.
  long long passedUs = (then.tv_sec - now.tv_sec) * 1000000LL + (then.tv_usec - now.tv_usec);
  // Less only by the time that passed meanwhile.
  EXPECT_GE(ms, (2000000 - passedUs) / 1000);
  EXPECT_LE(ms, 2000);
  struct timeval far = now;
  far.tv_sec += 100000000;
  // 100000000 s is 10^11 ms, beyond an int, so the result is capped.
  EXPECT_EQ(INT_MAX, msUntil(far));
}
