/*
 * Checks which names an enumeration of a flat list of share paths yields for a given folder, depth
 * and start index. Each test passes paths through list, which walks the enumerator with current
 * and advance until it returns null, and compares the collected names in order.
 */
#include "libs/ft/PartialShareEnum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

  class Named : public ft::FileProxy {
  public:
    // The 1 keeps a listed entry from looking like a made-up folder, which list tells by size 0
    // plus the directory flag.
    explicit Named(const char* n) : FileProxy(n, 0, 1, 0, 0, 0) {}
    rdr::InStream* openInStream(uint64_t) override { return nullptr; }
  };

  // Names listed, made-up folders marked with a trailing " (dir)".
  std::vector<std::string> list(const std::vector<const char*>& names, const char* relName,
                                uint32_t depth, size_t start = 0) {
    ft::ManagedVector<ft::FileProxy> entries;
    for (const char* n : names) entries.push_back(new Named(n));
    ft::PartialShareEnum e(&entries, start, relName, depth);
    std::vector<std::string> out;
    while (ft::ShareEntry* s = e.current()) {
      out.push_back(std::string(s->name.get()) + (s->size == 0 && s->isDirectory() ? " (dir)" : ""));
      e.advance();
    }
    return out;
  }

}

// Depth 1 below "d" folds d/b/c and d/b/e into a single d/b, while depth 0 sets no limit.
TEST(PartialShareEnum, ListsOneFolderToADepth) {
  const std::vector<const char*> share = {"d/a", "d/b/c", "d/b/e", "d/f"};
  struct Case {
    const char* relName;
    uint32_t depth;
    std::vector<std::string> listed;
  } cases[] = {
    {"d", 1, {"d/a", "d/b (dir)", "d/f"}},
    {"d", 0, {"d/a", "d/b/c", "d/b/e", "d/f"}},
    {"", 1, {"d (dir)"}},
    {"d/", 0, {"d/a", "d/b/c", "d/b/e", "d/f"}},
    {"dx", 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.listed, list(share, c.relName, c.depth)) << c.relName << " " << c.depth;
}

TEST(PartialShareEnum, TheFolderItselfIsNotBelowItself) {
  EXPECT_EQ(std::vector<std::string>{"x/y"}, list({"x", "x/y"}, "x", 0));
}

TEST(PartialShareEnum, AResumedListingRemembersFoldersMadeUpBefore) {
  // Starting at index 2, d/b/e would fold into d/b, which d/b/c at index 0 already stands for, so
  // only d/f is left.
  EXPECT_EQ((std::vector<std::string>{"d/f"}), list({"d/b/c", "d/a", "d/b/e", "d/f"}, "d", 1, 2));
}

TEST(PartialShareEnum, DepthsFromTwoToThe31CutAtTheFirstSlash) {
  EXPECT_EQ((std::vector<std::string>{"a (dir)", "d (dir)"}), list({"a", "d/b/c", "d/e"}, "", 0x80000000u));
}
