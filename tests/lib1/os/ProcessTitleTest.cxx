/*
 * Checks the code that overwrites a process's argument area, to show a title or to hide words
 * given on the command line. FakeArgs stands for the real area and puts guard bytes behind it, so
 * a write past the end shows. A title needs initProcessTitle first, which is given the argument
 * vector to write over.
 */
#include "lib1/os/ProcessTitle.h"

#include "lib1/os/AppInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/prctl.h>

namespace {

  // An argument area of its own, so that the test never writes over the
  // real one.
  struct FakeArgs {
    // Packs the words back to back with their nulls, as the kernel lays them out. They must fit 64
    // bytes, and at most seven fit beside the closing null pointer.
    explicit FakeArgs(const char* const* args) {
      size_t at = 0;
      for (int i = 0; args[i]; i++) {
        strcpy(area + at, args[i]);
        argv[i] = area + at;
        at += strlen(args[i]) + 1;
        argv[i + 1] = nullptr;
      }
      memset(area + at, 'X', sizeof(area) - at);  // beyond the area
      length = at;
    }
    char area[64];
    char* argv[8];
    size_t length;
  };

  std::string threadName() {
    // The kernel gives at most 16 bytes with the null; the spare byte keeps the text terminated.
    char name[17] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    return name;
  }

}

TEST(ProcessTitle, WritesWhatFitsAndOneArgument) {
  os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
  const char* args[] = {"/usr/bin/zorviewer", "-listen", "5500", nullptr};
  FakeArgs fake(args);
  char** envBefore = environ;
  os::initProcessTitle(fake.argv);

  os::setProcessTitle("listening on %d and much more text than fits", 5500);
  // The words take 19 + 8 + 5 = 32 bytes, so 31 characters fit before the null: "zorviewer:
  // listening on 5500 an".
  std::string expected = std::string("zorviewer: listening on 5500 and much more").substr(0, fake.length - 1);
  EXPECT_EQ(expected, fake.area);
  EXPECT_EQ(std::string(fake.length - expected.size(), '\0'), std::string(fake.area + expected.size(), fake.length - expected.size()));
  EXPECT_EQ('X', fake.area[fake.length]);
  EXPECT_EQ(nullptr, fake.argv[1]);
  // Thread names are cut to 15 characters.
  EXPECT_EQ("zorviewer: list", threadName());
  EXPECT_NE(envBefore, environ);

  // A leading dash leaves out the program name, and the shorter title must leave nothing of the
  // longer one.
  os::setProcessTitle("-child %s", "x");
  EXPECT_STREQ("child x", fake.area);
  EXPECT_EQ("child x", threadName());
  // Lets go of the fake area before it leaves scope.
  os::initProcessTitle(nullptr);
}

TEST(ProcessTitle, HidesEveryWordAndShowsOneAgain) {
  const char* args[] = {"/usr/bin/zorviewer", "Ticket=t0p", "", "host", nullptr};
  FakeArgs fake(args);
  // Starts behind the program name, which stays readable. Each word is replaced by as many dots as
  // it had characters, and the originals are returned.
  plat::WipedStringList texts = os::hideArguments(fake.argv + 1);
  ASSERT_EQ(3u, texts.size());
  EXPECT_STREQ("Ticket=t0p", texts[0].get());
  EXPECT_STREQ("", texts[1].get());
  EXPECT_STREQ("host", texts[2].get());
  EXPECT_STREQ("/usr/bin/zorviewer", fake.argv[0]);
  EXPECT_STREQ("..........", fake.argv[1]);
  EXPECT_STREQ("....", fake.argv[3]);

  os::showArgument(fake.argv[3], texts[2].get());
  EXPECT_STREQ("host", fake.argv[3]);
  EXPECT_STREQ("..........", fake.argv[1]);
  EXPECT_EQ('X', fake.area[fake.length]);
}
