/*
 * Prints formatted text, pieces and fills into a memory stream, which must stay NUL-terminated
 * without counting the NUL.
 */
#include "lib1/rdr/MemOutStream.h"
#include "lib1/rdr/StreamPrinter.h"

#include <gtest/gtest.h>

#include <string>

TEST(StreamPrinter, LeavesATerminatedText) {
  rdr::MemOutStream out(2);
  rdr::StreamPrinter p(&out);
  p.printf("%d", 123);
  EXPECT_EQ(3, out.length());
  EXPECT_STREQ("123", reinterpret_cast<const char*>(out.data()));

  p.print("abcdef", 3);
  // The NUL ends the text before the given 5, so only "x" is added.
  p.print("x\0y", 5);
  p.printChar('-');
  p.printFill('.', 3);
  p.printFill('!', 0);
  std::string longer(1000, 'L');
  p.printf("[%s]", longer.c_str());
  EXPECT_EQ("123abcx-...[" + longer + "]", reinterpret_cast<const char*>(out.data()));
  EXPECT_EQ(static_cast<int>(12 + longer.size() + 1), out.length());
}
