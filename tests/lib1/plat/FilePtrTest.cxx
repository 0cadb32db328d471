/*
 * Checks a file handle that opens on construction and closes on destruction, reads lines of any
 * length and reports failed writes. The tests rely on scope: a block's end closes its file, so
 * that the next block can open it and find what was written. Files live in a scratch directory
 * that belongs to the fixture.
 */
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/FilePtr.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

  class FilePtrTest : public ::testing::Test {
  protected:
    std::string at(const char* name) { return scratch.at(name); }
    zortest::ScratchDir scratch{"zorFilePtrTest"};
  };

}

TEST_F(FilePtrTest, DashIsBorrowedStandardStream) {
  {
    plat::FilePtr out("-", plat::FilePtr::Write);
    EXPECT_EQ(stdout, out.get());
    EXPECT_FALSE(out.isOwned());
    plat::FilePtr in("-", plat::FilePtr::Read);
    EXPECT_EQ(stdin, in.get());
  }
  // Both handles are gone by now, and a borrowed stream must survive them.
  EXPECT_NE(-1, fcntl(STDOUT_FILENO, F_GETFD)) << "standard output stays open";
  EXPECT_EQ(0, fflush(stdout));

  for (int mode : {3, 4, 5, 6}) {
    try {
      plat::FilePtr f("-", mode);
      ADD_FAILURE() << mode;
    } catch (const plat::Exception& e) {
      EXPECT_STREQ("Invalid mode for filename \"-\"", e.str());
    }
  }
}

TEST_F(FilePtrTest, OpenModes) {
  std::string p = at("f");
  {
    // The blocks build on each other: this one creates the file with "first", the next finds it
    // kept, the third appends "+", and the last reads "first+".
    plat::FilePtr f(p.c_str(), plat::FilePtr::ReadWriteOrCreate);  // missing: created
    fputs("first", f);
  }
  {
    plat::FilePtr f(p.c_str(), plat::FilePtr::ReadWriteOrCreate, true);  // kept
    char buf[16] = "";
    ASSERT_TRUE(fgets(buf, sizeof(buf), f));
    EXPECT_STREQ("first", buf);
  }
  {
    plat::FilePtr f(p.c_str(), plat::FilePtr::ReadAppend);
    fputs("+", f);
  }
  {
    plat::FilePtr f(p.c_str(), plat::FilePtr::Read);
    plat::DString line;
    EXPECT_TRUE(f.readLine(line));
    EXPECT_STREQ("first+", line.str());
  }
  EXPECT_THROW(plat::FilePtr(at("none").c_str(), plat::FilePtr::ReadWrite), plat::SystemException);
  try {
    plat::FilePtr f(p.c_str(), 7);
    ADD_FAILURE();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(EINVAL, e.error);
    // The 10 extra characters are "fileOpen(" and the closing bracket.
    EXPECT_EQ(0, strncmp(e.str(), ("fileOpen(" + p + ")").c_str(), p.size() + 10)) << e.str();
  }
}

TEST_F(FilePtrTest, ReadLineOfAnyLength) {
  std::string longLine(5000, 'x');
  std::string p = at("lines");
  {
    plat::FilePtr f(p.c_str(), plat::FilePtr::Write);
    fprintf(f, "short\n%s\nwith cr\r\n\n", longLine.c_str());
    // A NUL byte ends a line's text but not the line.
    const char withNul[] = "nul\0byte\n\0\nlast";
    // The size less one leaves out the literal's own ending NUL but writes the two inside it.
    fwrite(withNul, 1, sizeof withNul - 1, f);
  }
  plat::FilePtr f(p.c_str(), plat::FilePtr::Read);
  plat::DString line;
  // The newline is removed but a '\r' before it stays, and a last line without a newline still
  // counts.
  const char* expected[] = {"short", longLine.c_str(), "with cr\r", "", "nul", "", "last"};
  for (const char* e : expected) {
    ASSERT_TRUE(f.readLine(line));
    EXPECT_STREQ(e, line.str());
  }
  EXPECT_FALSE(f.readLine(line));
  // Reading again at the end keeps returning false.
  EXPECT_FALSE(f.readLine(line));

  plat::FilePtr empty(at("empty").c_str(), plat::FilePtr::ReadWriteTruncate);
  EXPECT_FALSE(empty.readLine(line));

  plat::FilePtr writeOnly(at("wo").c_str(), plat::FilePtr::Write);
  // A read error throws, so it cannot be mistaken for the end of the file.
  EXPECT_THROW(writeOnly.readLine(line), plat::SystemException);
}

TEST_F(FilePtrTest, FlushReportsAFullDevice) {
  plat::FilePtr full("/dev/full", plat::FilePtr::Write);
  // This text only reaches the stream's buffer, so the full device is not noticed until the flush.
  fputs("lost", full);
  try {
    full.flush();
    ADD_FAILURE();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(ENOSPC, e.error);
    EXPECT_EQ(0, strncmp(e.str(), "fflush(): ", 10)) << e.str();
  }
  // Set before the destructor closes a stream whose write has already failed.
  full.logCloseErrors = false;
}
