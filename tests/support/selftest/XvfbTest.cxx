#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

namespace zortest {
namespace {

TEST(Xvfb, StartsOnAFreeDisplayAndStopsAgain)
{
  for (bool mitShm : {true, false}) {
    Xvfb::Options options;
    options.width = 320;
    options.height = 200;
    options.mitShm = mitShm;
    pid_t pid;
    {
      Xvfb xvfb(options);
      ASSERT_EQ(':', xvfb.display()[0]);
      std::string socketPath = "/tmp/.X11-unix/X" + xvfb.display().substr(1);
      struct stat st;
      EXPECT_EQ(0, stat(socketPath.c_str(), &st)) << socketPath;
      pid = xvfb.pid();
    }
    // Another test may already run an Xvfb on the freed display, so look
    // for this server's process rather than for the display's socket.
    EXPECT_EQ(-1, kill(pid, 0)) << "Xvfb still running";
    EXPECT_EQ(ESRCH, errno);
  }
}

} // namespace
} // namespace zortest
