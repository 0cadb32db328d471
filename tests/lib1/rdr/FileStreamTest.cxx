/*
 * Writes a temporary file, reads it back to its end, and checks that a device refusing data is
 * reported. Each writer is closed by the end of its scope before the file is opened again.
 */
#include "lib1/rdr/FileInStream.h"
#include "lib1/rdr/FileOutStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

  // Reserves a unique file name: mkstemp creates the file, its descriptor is closed at once, and
  // the streams open it by path. The file is removed with the object.
  struct TempPath {
    std::string path;
    TempPath() {
      char name[] = "/tmp/rdrfileXXXXXX";
      int fd = mkstemp(name);
      close(fd);
      path = name;
    }
    ~TempPath() { unlink(path.c_str()); }
  };

}

TEST(FileStreams, WriteThenReadBackToEndOfFile) {
  TempPath t;
  std::string big(40000, 'f');
  {
    rdr::FileOutStream out(t.path.c_str());
    out.writeU32(0xcafe0001);
    out.writeBytes(big.data(), big.size());
    out.flush();
    EXPECT_EQ(40004, out.length());
  }
  {
    rdr::FileOutStream more(t.path.c_str(), true, true);
    // There is no flush here: the byte reaches the file when the stream is destroyed, behind the
    // 40004 bytes already there.
    more.writeU8('!');
  }
  rdr::FileInStream in(t.path.c_str());
  EXPECT_EQ(0xcafe0001u, in.readU32());
  in.skip(big.size());
  EXPECT_EQ('!', in.readU8());
  EXPECT_EQ(40005, in.pos());
  EXPECT_THROW(in.readU8(), rdr::EndOfStream);
  try {
    in.rewind();
    FAIL();
  } catch (plat::Exception& e) {
    EXPECT_STREQ("Attempt to rewind a non-rewindable stream", e.str());
  }
}

TEST(FileStreams, FailedWriteIsReportedByFlush) {
  FILE* full = fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  rdr::FileOutStream out(full, true);
  // Four bytes just sit in a buffer; the device refuses them when flush passes them on.
  out.writeBytes("data", 4);
  try {
    out.flush();
    FAIL();
  } catch (plat::SystemException& e) {
    EXPECT_NE(nullptr, strstr(e.str(), "writing to file failed"));
  }
}
