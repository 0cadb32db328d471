/*
 * Feeds one in-memory text of shell-style assignments to os::readShellVar and checks the key left
 * in the caller's buffer and the value returned.
 */
#include "lib1/os/ShellVar.h"

#include "lib1/rdr/Exception.h"
#include "lib1/rdr/MemInStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ShellVar, QuotingForms) {
  const char text[] =
    "A=\"x\\\"y\\$z\\\\w\\q\"\n"
    "B='a\\\"b'\n"
    "C=plain \"x\"\n"
    "no equals sign\n"
    "E=\n"
    "F=\"open\n"
    "G=a=b";
  rdr::MemInStream is(text, strlen(text));
  struct Case { const char* key; const char* value; } cases[] = {
    {"A", "x\"y$z\\w\\q"},
    {"B", "a\\\"b"},
    {"C", "plain \"x\""},
    {"no equals sign", nullptr},
    {"E", ""},
    {"F", "open"},
    {"G", "a=b"},
  };
  plat::DString line;
  // One stream serves the whole table, so the rows must follow the order of the text lines.
  for (const Case& c : cases) {
    const char* value = os::readShellVar(is, line);
    EXPECT_STREQ(c.key, line.str());
    EXPECT_STREQ(c.value, value) << c.key;
  }
  EXPECT_THROW(os::readShellVar(is, line), rdr::EndOfStream);
}
