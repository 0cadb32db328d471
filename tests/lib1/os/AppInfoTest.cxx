/*
 * Checks the application's process-wide names: the fallbacks between them, the plain form of the
 * display name, and the fatal checks for a missing value.
 */
#include "lib1/os/AppInfo.h"

#include <gtest/gtest.h>

TEST(AppInfo, DisplayNameFallsBackToTheApplicationName) {
  os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
  EXPECT_STREQ("zorviewer", os::AppInfo::app());
  EXPECT_STREQ("Quennet", os::AppInfo::company());
  EXPECT_STREQ("zor", os::AppInfo::pathComponent());
  EXPECT_STREQ("zorviewer", os::AppInfo::displayName());
  EXPECT_STREQ("zorviewer", os::AppInfo::plainDisplayName());

  // The bytes c2 ae are the registered sign in UTF-8; the plain name drops both of them.
  os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, "Zor\xc2\xae Viewer\xc2\xae");
  EXPECT_STREQ("Zor\xc2\xae Viewer\xc2\xae", os::AppInfo::displayName());
  EXPECT_STREQ("Zor Viewer", os::AppInfo::plainDisplayName());

  // A key wins over the text; an unknown key shows as itself.
  os::AppInfo::set("zorviewer", "Quennet", "zor", "os_test_no_such_key", "Zor Viewer");
  EXPECT_STREQ("os_test_no_such_key", os::AppInfo::displayName());

  // The pointers are compared, not the texts, so callers may hold on to one across an equal set.
  const char* before = os::AppInfo::app();
  os::AppInfo::setApp("zorviewer");
  EXPECT_EQ(before, os::AppInfo::app());  // an equal value is kept, not replaced
}

TEST(AppInfoDeath, AskingBeforeSetIsAFatalCheck) {
  // This style starts the test program anew for the child, so values set by earlier tests are not
  // there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(os::AppInfo::pathComponent(), "pathComponent");
  EXPECT_DEATH(os::AppInfo::setApp(nullptr), "'a'");
}
