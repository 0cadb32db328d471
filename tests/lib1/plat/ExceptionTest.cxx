#include "lib1/plat/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

TEST(Exception, SystemExceptionReadsOperationTextAndNumber) {
  plat::SystemException e("fork", EAGAIN);
  EXPECT_EQ(std::string("fork: ") + strerror(EAGAIN) + " (11)", e.str());
  EXPECT_STREQ("System", e.typeName());
  EXPECT_EQ(EAGAIN, e.error);
}

TEST(Exception, MessageIsCutWithoutSplittingACharacter) {
  std::string ascii(300, 'a');
  EXPECT_EQ(255u, strlen(plat::Exception(ascii.c_str()).str()));
  std::string text(254, 'a');
  text += "\xC3\xA9";  // the 255th byte starts a two-byte character
  EXPECT_EQ(254u, strlen(plat::Exception(text.c_str()).str()));
  std::string whole(253, 'a');
  whole += "\xC3\xA9";
  EXPECT_EQ(255u, strlen(plat::Exception(whole.c_str()).str()));
}

TEST(Exception, AssertionMessage) {
  plat::AssertionFail a("v", "file.cxx", 246);
  EXPECT_STREQ("Assertion 'v' failed at file.cxx:246", a.str());
  EXPECT_DEATH(plat::fatalError(a), "Assertion 'v' failed at file.cxx:246");
}
