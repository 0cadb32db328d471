/*
 * Checks that a path below the HOME directory is shown relative to it when shortening is asked
 * for, and is otherwise left as it is.
 */
#include "lib1/loc/DisplayPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(DisplayPath, ShortensPathsBelowHome) {
  const char* old = getenv("HOME");
  // The value is copied because setenv may overwrite the text that getenv returned.
  std::string saved = old ? old : "";
  struct Case {
    const char* home;
    const char* path;
    const char* shown;
  } cases[] = {
    {"/home/ann", "/home/ann/docs/a.txt", "docs/a.txt"},
    {"/home/ann/", "/home/ann/docs/a.txt", "docs/a.txt"},
    {"/home/ann", "/home/annex/b", "/home/annex/b"},
    {"/home/ann", "/home/ann/", "/home/ann/"},
    {"/home/ann", "/home/ann", "/home/ann"},
    {"/", "/etc/zor", "etc/zor"},
    {"", "/home/ann/x", "/home/ann/x"},
  };
  for (const Case& c : cases) {
    setenv("HOME", c.home, 1);
    // The match must end at a slash, so "/home/ann" doesn't shorten "/home/annex/b".
    EXPECT_STREQ(c.shown, loc::displayPath(c.path, true).str()) << c.home << " " << c.path;
    EXPECT_STREQ(c.path, loc::displayPath(c.path, false).str());
  }
  if (old)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
}
