/*
 * Looks up accounts by id and by name through os::UserInfo, and checks the messages and the
 * fallback name for accounts that do not exist.
 */
#include "lib1/os/UserInfo.h"

#include "lib1/plat/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

TEST(UserInfo, LookupByIdAndName) {
  os::UserInfo byId;
  byId.lookup(nullptr, 0);
  EXPECT_TRUE(byId.found);
  EXPECT_STREQ("root", byId.pw.pw_name);
  EXPECT_TRUE(byId.buffer.wipe());

  os::UserInfo byName;
  // When a name is given it decides the lookup, and the id beside it is ignored.
  byName.lookup("root", 12345);
  EXPECT_EQ(0u, byName.pw.pw_uid);
  EXPECT_STREQ(byId.pw.pw_dir, byName.pw.pw_dir);
}

TEST(UserInfo, UnknownAccounts) {
  os::UserInfo info;
  try {
    info.lookup("no-such-user-zor", 0);
    FAIL();
  } catch (const plat::SystemException& e) {
    // A missing account is not a system error, so the exception carries code 0.
    EXPECT_EQ(0, e.error);
    EXPECT_EQ(0u, std::string(e.str()).find("getpwnam(no-such-user-zor): account not found"));
  }
  EXPECT_FALSE(info.found);
  try {
    info.lookup(nullptr, 3999999);
    FAIL();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(0u, std::string(e.str()).find("getpwuid(3999999): account not found"));
  }
  EXPECT_STREQ("nobody?", os::UserInfo::nameOf(3999999, "nobody?").get());
  EXPECT_STREQ("root", os::UserInfo::nameOf(0, "x").get());
}
