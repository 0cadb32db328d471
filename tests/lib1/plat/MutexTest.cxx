/*
 * Checks that a thread can lock a plat mutex it already holds, and that a timed condition wait
 * aborts.
 */
#include "lib1/plat/Mutex.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(Mutex, IsRecursive) {
  int type = 0;
  ASSERT_EQ(0, pthread_mutexattr_gettype(plat::recursiveMutexAttr(), &type));
  EXPECT_EQ(PTHREAD_MUTEX_RECURSIVE, type);

  plat::Mutex m;
  plat::MutexLock outer(m);
  plat::MutexLock inner(m);  // a plain mutex would deadlock here
  EXPECT_EQ(0, pthread_mutex_trylock(m.native()));
  // Undoes the trylock, leaving two locks for the guards to release.
  pthread_mutex_unlock(m.native());
}

TEST(MutexDeathTest, TimedConditionWaitIsNotOffered) {
  plat::Mutex m;
  plat::Condition c(m);
  EXPECT_DEATH(c.wait(10), "Assertion 'timeoutMs == -1' failed at .*: Condition timed wait not implemented yet");
}
