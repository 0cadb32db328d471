/*
 * Checks how the running program and its companions are found: beside the program first, then in
 * PATH when asked. The path set by setProgramPath and the PATH variable belong to the process, so
 * the test restores both at its end.
 */
#include "lib1/os/ProgramPath.h"

#include "lib1/plat/Exception.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

using zortest::ScratchDir;

TEST(ProgramPath, CompanionBesideTheProgramBeforePath) {
  ScratchDir dir;
  ASSERT_EQ(0, mkdir(dir.at("bin").c_str(), 0755));
  ASSERT_EQ(0, mkdir(dir.at("path").c_str(), 0755));
  dir.write("bin/zorviewer", "", 0755);
  dir.write("bin/companion", "", 0755);
  dir.write("path/companion", "", 0755);
  dir.write("path/elsewhere", "", 0755);
  // Copied, because setenv may invalidate the pointer from getenv.
  std::string savedPath = getenv("PATH");
  setenv("PATH", dir.at("path").c_str(), 1);

  // A bare name has to be looked up in PATH, which holds only the two companions; with the first
  // flag false, the miss gives null instead of an exception.
  os::setProgramPath("zorviewer");
  EXPECT_TRUE(os::programPath(nullptr, false, true).isNull());  // not in PATH
  EXPECT_TRUE(os::programDir(nullptr, false, true).isNull());

  os::setProgramPath(dir.at("bin/zorviewer").c_str());
  EXPECT_EQ(dir.at("bin/zorviewer"), os::programPath(nullptr, true, false).get());
  EXPECT_EQ(dir.at("bin"), os::programDir(nullptr, true, false).get());
  // Both directories hold a companion, so this proves the order.
  EXPECT_EQ(dir.at("bin/companion"), os::programPath("companion", true, true).get());
  EXPECT_EQ(dir.at("path/elsewhere"), os::programPath("elsewhere", true, true).get());
  // Without the PATH search, a name that exists only there is not found.
  EXPECT_TRUE(os::programPath("elsewhere", false, false).isNull());
  EXPECT_EQ(dir.at("path"), os::programDir(dir.at("path/companion").c_str(), true, false).get());
  try {
    os::programPath("missing", true, true);
    FAIL();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(ENOENT, e.error);
    EXPECT_EQ(0u, std::string(e.str()).find("missing does not exist or is not executable"));
  }
  setenv("PATH", savedPath.c_str(), 1);
  os::setProgramPath(nullptr);
}
