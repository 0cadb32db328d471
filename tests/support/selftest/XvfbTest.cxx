#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zortest {
namespace {

TEST(Xvfb, StartsOnAFreeDisplayAndStopsAgain)
{
  for (bool mitShm : {true, false}) {
    Xvfb::Options options;
    options.width = 320;
    options.height = 200;
    options.mitShm = mitShm;
    std::string socketPath;
    {
      Xvfb xvfb(options);
      ASSERT_EQ(':', xvfb.display()[0]);
      socketPath = "/tmp/.X11-unix/X" + xvfb.display().substr(1);
      struct stat st;
      EXPECT_EQ(0, stat(socketPath.c_str(), &st)) << socketPath;
    }
    struct stat st;
    EXPECT_NE(0, stat(socketPath.c_str(), &st)) << "Xvfb still running";
  }
}

} // namespace
} // namespace zortest
