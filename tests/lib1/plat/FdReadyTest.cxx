/*
 * Checks that waiting on the ends of a pipe tells readiness from a timeout, and that descriptors
 * select cannot handle are refused.
 */
#include "lib1/plat/FdReady.h"

#include "lib1/plat/Exception.h"

#include <gtest/gtest.h>

#include <sys/select.h>
#include <unistd.h>

namespace {

  struct Pipe {
    Pipe() { EXPECT_EQ(0, pipe(fds)); }
    ~Pipe() {
      close(fds[0]);
      close(fds[1]);
    }
    int fds[2];
  };

}

TEST(FdReady, ReadyAtOnceOrTimedOut) {
  Pipe p;
  EXPECT_FALSE(plat::waitFdReady(p.fds[0], false, 0));
  EXPECT_FALSE(plat::waitFdReady(p.fds[0], false, 20));
  EXPECT_TRUE(plat::waitFdReady(p.fds[1], true, 0));
  ASSERT_EQ(1, write(p.fds[1], "x", 1));
  EXPECT_TRUE(plat::waitFdReady(p.fds[0], false, 0));
  EXPECT_TRUE(plat::waitFdReady(p.fds[0], false, -1));
}

TEST(FdReady, DescriptorsBeyondSelectAreRefused) {
  // An fd_set holds descriptors below FD_SETSIZE, so this is the first number out of range.
  EXPECT_THROW(plat::waitFdReady(FD_SETSIZE, false, 0), plat::SystemException);
}
