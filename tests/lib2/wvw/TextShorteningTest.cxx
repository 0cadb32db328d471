/*
 * Checks that shortening removes text from the end, never splits a UTF-8 sequence, and appends an
 * ellipsis only when something was removed.
 */
#include "lib2/wvw/TextShortening.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(TextShortening, KeepsWholeCharactersAndEndsWithAnEllipsis) {
  struct Case { const char* text; int count; const char* expected; };
  const Case cases[] = {
    {"abcdefghij", 3, "abcdefg\xe2\x80\xa6"},
    {"\xc3\xa9\xc3\xa9\xe2\x82\xac\xe2\x82\xac", 1, "\xc3\xa9\xc3\xa9\xe2\x82\xac\xe2\x80\xa6"},
    {"abc", 3, "\xe2\x80\xa6"},
    {"abc", 7, "\xe2\x80\xa6"},
    {"abc", 0, "abc"},
  };
  for (const Case& c : cases) {
    // The caller owns the returned array, which the unique_ptr frees with delete[].
    std::unique_ptr<char[]> out(wvw::truncateText(c.text, c.count));
    EXPECT_EQ(std::string(out.get()), c.expected) << c.text << " by " << c.count;
  }
  EXPECT_FALSE(wvw::isLongText(nullptr));
  EXPECT_FALSE(wvw::isLongText("12345"));
  EXPECT_TRUE(wvw::isLongText("123456"));
}
