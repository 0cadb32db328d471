/*
 * Checks the directory entry and the input streams made from a file on disk, using real files in a
 * scratch directory. The constructor reads the file's status, and openInStream later goes back to
 * the path for the data. A missing file is expected to surface as plat::SystemException in both
 * steps.
 */
#include "libs/ft/FileProxyUnixFile.h"

#include "lib1/rdr/InStream.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

using zortest::ScratchDir;

TEST(FileProxyUnixFile, EntryFromTheFileStatus) {
  ScratchDir dir;
  dir.write("a.txt", "hello", 0444);
  ft::FileProxyUnixFile f(dir.at("a.txt").c_str(), "docs/a.txt");
  EXPECT_STREQ("docs/a.txt", f.name);
  EXPECT_EQ(5u, f.size);
  EXPECT_EQ(4u, f.flags);
  EXPECT_GT(f.mtime, 116444736000000000u);
  ASSERT_EQ(1u, f.attributes.size());
  // Mode 0100444 is 0x8124, expected with the high byte first.
  EXPECT_EQ(0x81, f.attributes[0]->value[0]);
  EXPECT_EQ(0x24, f.attributes[0]->value[1]);
  try {
    ft::FileProxyUnixFile missing(dir.at("none").c_str(), "none");
    FAIL();
  } catch (plat::SystemException& e) {
    EXPECT_EQ(0, strncmp(e.str(), ("stat(" + dir.at("none") + ")").c_str(), 5 + dir.at("none").size() + 1));
  }
}

TEST(FileProxyUnixFile, StreamsReadFromTheOffsetToTheEnd) {
  ScratchDir dir;
  dir.write("a", "0123456789");
  ft::FileProxyUnixFile f(dir.at("a").c_str(), "a");
  std::unique_ptr<rdr::InStream> from3(f.openInStream(3));
  char buf[7];
  memcpy(buf, from3->readBytes(buf, 7), 7);
  EXPECT_EQ("3456789", std::string(buf, 7));
  EXPECT_THROW(from3->readU8(), rdr::EndOfStream);
  // 2^63 does not fit a signed 64-bit offset; reading is expected to start at the first byte, not
  // at the end.
  std::unique_ptr<rdr::InStream> beyond(f.openInStream(1ull << 63));
  EXPECT_EQ('0', beyond->readU8());
  std::unique_ptr<rdr::InStream> atEnd(f.openInStream(10));
  EXPECT_THROW(atEnd->readU8(), rdr::EndOfStream);
  unlink(dir.at("a").c_str());
  EXPECT_THROW(f.openInStream(0), plat::SystemException);
}
