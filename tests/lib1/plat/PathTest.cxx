/*
 * Tables of inputs and expected results for normalising, splitting and classifying paths.
 */
#include "lib1/plat/Path.h"

#include <gtest/gtest.h>

TEST(Path, NormalisePath) {
  // Each ".." cancels the name before it: in "a/b/../../.." two cancel b and a, and the third
  // stays. At the root it is dropped.
  const char* cases[][2] = {
    {"a//b/./c/", "a/b/c"}, {"a/b/../../..", ".."}, {"/../a", "/a"}, {"./..", ".."},
    {"a/..", "."},          {"", "."},              {".", "."},      {"/", "/"},
    {"//", "/"},            {"/a/./b/../c//", "/a/c"}, {"../../x", "../../x"},
    {"a/../../b", "../b"},  {"/..", "/"},          {"a/./", "a"},
  };
  for (auto& c : cases) EXPECT_STREQ(c[1], plat::normalisePath(c[0]).get()) << c[0];
}

TEST(Path, DirNameAndBaseName) {
  const char* dirs[][2] = {
    {"name", "."}, {"/", "/"},    {"/usr", "/"},  {"/usr/bin/", "/usr"}, {".", ".."},
    {"..", "../.."}, {"../..", "../../.."}, {"a/b/..", "."}, {"a//b", "a"}, {"../x", ".."},
  };
  for (auto& c : dirs) EXPECT_STREQ(c[1], plat::dirName(c[0]).get()) << c[0];

  // A suffix is removed only if something remains, so ".exe" stays whole.
  struct { const char* path; const char* suffix; const char* base; } bases[] = {
    {"/usr/bin/zorviewer.exe", ".exe", "zorviewer"},
    {".exe", ".exe", ".exe"},
    {"/usr/bin/zorviewer", ".exe", "zorviewer"},
    {"/", ".exe", "/"},
    {"../..", nullptr, "."},
    {"a/b/..", nullptr, "a"},
    {"a/b/", nullptr, "b"},
    {"x.exe/", ".exe", "x"},
  };
  for (auto& c : bases) EXPECT_STREQ(c.base, plat::baseName(c.path, c.suffix).get()) << c.path;

  EXPECT_TRUE(plat::isAbsolutePath("/x"));
  EXPECT_FALSE(plat::isAbsolutePath("x/"));
  EXPECT_FALSE(plat::isNonRootPath("/"));
  // Nothing is normalised first: "//" counts as non-root although normalisePath makes it "/".
  EXPECT_TRUE(plat::isNonRootPath("//"));
}
