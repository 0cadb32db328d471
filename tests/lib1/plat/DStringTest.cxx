/*
 * Checks a growable string: its capacity, replacement by position and by search, word wrapping,
 * and the expansion of $ names from a map or the environment. Wrapping and expansion run tables of
 * input and expected text, with a new string for each row.
 */
#include "lib1/plat/DString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(DString, GrowsByPowersOfTwo) {
  plat::DString d;
  EXPECT_EQ(nullptr, d.data());
  d.append("abc");
  EXPECT_EQ(8, d.capacity());
  d.append("defgh");
  // Eight characters and the ending NUL need 9 bytes, so 8 is no longer enough.
  EXPECT_EQ(16, d.capacity());
  std::string big(1000, 'x');
  d.appendFormat("%s-%d", big.c_str(), 42);
  // The text is now 8 + 1000 + 3 characters, 1012 bytes with its NUL.
  EXPECT_EQ(1024, d.capacity());
  EXPECT_EQ(std::string("abcdefgh") + big + "-42", d.str());
}

TEST(DString, ReplaceAndReplacing) {
  plat::DString d;
  d.append("hello world");
  d.replace(0, 5, "goodbye");
  EXPECT_STREQ("goodbye world", d.str());
  d.replace(5, 3, "x");  // end before start: nothing
  d.replace(0, 99, "x");  // end beyond the text: nothing
  EXPECT_STREQ("goodbye world", d.str());
  d.replaceAll("o", "00");
  EXPECT_STREQ("g0000dbye w00rld", d.str());
  plat::DString r;
  // Matches do not overlap: the first two letters become "b" and the third is left.
  r.appendReplacing("aaa", "aa", "b");
  EXPECT_STREQ("ba", r.str());
  EXPECT_DEATH(r.appendReplacing("x", "", "y"), "Assertion 'findLen' failed");
}

TEST(DString, Wrap) {
  struct Case { const char* text; int width; int indent; const char* wrapped; };
  // A word longer than the width stays whole. Width counts characters, not bytes, so three
  // two-byte letters fit into 4.
  const Case cases[] = {
    {"aaa bbb ccc", 7, 2, "aaa bbb\n  ccc"},
    {"averyverylongword x", 5, 1, "averyverylongword\n x"},
    {"ab  \ncd", 10, 0, "ab  \ncd"},
    {"ab    \ncd", 4, 3, "ab\n   \ncd"},
    {"  lead trail  ", 20, 0, "  lead trail"},
    {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9", 4, 0, "\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9"},
  };
  for (const Case& c : cases) {
    plat::DString d;
    d.append(c.text);
    d.wrap(c.width, c.indent);
    EXPECT_STREQ(c.wrapped, d.str()) << c.text;
  }
}

TEST(DString, ExpandsVariables) {
  setenv("ZOR_TEST_EMPTY", "", 1);
  unsetenv("ZOR_TEST_UNSET");
  plat::StringMap vars;
  vars[plat::String("NAME")] = plat::String("zor");
  struct Case { const char* text; const char* expanded; };
  const Case cases[] = {
    {"$HOME/x", nullptr},
    {"a$$b", "a$b"},
    {"a${}b", "a$b"},
    {"a${", "a$"},
    {"a$-b", "a-b"},
    {"end$", "end"},
    {"${NAME}s $NAME.x", "zors zor.x"},
    {"[$ZOR_TEST_EMPTY]", "[]"},
  };
  for (const Case& c : cases) {
    plat::DString d(c.text, &vars, true);
    std::string want = c.expanded ? c.expanded : std::string(getenv("HOME")) + "/x";
    EXPECT_EQ(want, d.str()) << c.text;
  }
  // With false as the last argument an unset variable expands to nothing; with true it throws.
  EXPECT_STREQ("[]", plat::DString("[$ZOR_TEST_UNSET]", nullptr, false).str());
  try {
    plat::DString d("${ZOR_TEST_UNSET}", nullptr, true);
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("unknown environment variable: ZOR_TEST_UNSET", e.str());
  }
}
