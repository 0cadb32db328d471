/*
 * Runs MenuGrouper over a text menu and compares the joined texts, so one string shows both the
 * order of the groups and the separators between them. The table test builds a new menu for each
 * row, adds items by group number and removes one where the row names it. The second test keeps
 * one grouper while its groups empty and fill again.
 */
#include "lib2/ui/MenuGrouper.h"

#include "tests/lib2/ui/MenuFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {

  struct Case {
    std::vector<std::pair<int, const char*>> adds;
    const char* removed;  // or null
    const char* expected;
  };

  // Group numbers may have gaps and come in any order: adding X to 5 and then Y to 1 reads "Y -
  // X".
  const Case cases[] = {
    {{{0, "A"}, {0, "B"}, {2, "E"}, {4, "F"}}, nullptr, "A B - E - F"},
    {{{4, "F"}, {2, "E"}, {0, "A"}, {0, "B"}}, nullptr, "A B - E - F"},
    {{{2, "E"}, {0, "A"}, {4, "F"}, {0, "B"}}, nullptr, "A B - E - F"},
    {{{0, "A"}, {0, "B"}, {2, "E"}, {4, "F"}}, "E", "A B - F"},
    {{{5, "X"}, {1, "Y"}}, nullptr, "Y - X"},
    {{{5, "X"}, {1, "Y"}, {0, "Z"}}, nullptr, "Z - Y - X"},
    // The only item of the first group: the next group loses its separator.
    {{{1, "Y"}, {5, "X"}}, "Y", "X"},
    {{{1, "Y"}, {1, "W"}, {5, "X"}}, "Y", "W - X"},
    {{{1, "Y"}, {5, "X"}, {7, "V"}}, "X", "Y - V"},
    {{{1, "Y"}, {5, "X"}}, "X", "Y"},
  };

}

TEST(MenuGrouper, GroupsReadInNumberOrderWithOneSeparatorBetween) {
  for (const Case& c : cases) {
    uitest::TextMenu menu;
    ui::MenuGrouper grouper(&menu);
    std::map<std::string, ui::Menu::Item*> made;
    for (auto& add : c.adds)
      made[add.second] = grouper.addItem(add.first, add.second, nullptr, nullptr, 0);
    if (c.removed) {
      ui::Menu::Item* item = made[c.removed];
      grouper.removeItem(item);
      // The pointer is taken by reference and nulled, so the local copy changes and the map entry
      // does not.
      EXPECT_EQ(item, nullptr);
    }
    EXPECT_EQ(menu.read(), c.expected) << (c.removed ? c.removed : "");
  }
}

TEST(MenuGrouper, EmptiedGroupsCanBeFilledAgain) {
  uitest::TextMenu menu;
  ui::MenuGrouper grouper(&menu);
  ui::Menu::Item* a = grouper.addItem(0, "A", nullptr, nullptr, 0);
  ui::Menu::Item* e = grouper.addItem(2, "E", nullptr, nullptr, 0);
  grouper.removeItem(a);
  EXPECT_EQ(menu.read(), "E");
  grouper.addItem(0, "A", nullptr, nullptr, 0);
  grouper.addItem(3, "G", nullptr, nullptr, 0);
  EXPECT_EQ(menu.read(), "A - E - G");
  grouper.removeItem(e);
  // Group 2 returns to its place between 0 and 3, not to the end.
  grouper.addItem(2, "E", nullptr, nullptr, 0);
  EXPECT_EQ(menu.read(), "A - E - G");
}
