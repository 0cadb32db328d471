/*
 * Checks where a menu puts and removes items, using two menus so that an item of one can be passed
 * to the other.
 */
#include "lib2/ui/Menu.h"

#include "tests/lib2/ui/MenuFixture.h"

#include <gtest/gtest.h>

TEST(Menu, ItemsGoBeforeTheirNeighbourOrAtTheEnd) {
  uitest::TextMenu menu, other;
  ui::Menu::Item* b = menu.addItem("B", nullptr, nullptr, nullptr, 0);
  menu.addItem("A", nullptr, b, nullptr, 0);
  ui::Menu::Item* stranger = other.addItem("X", nullptr, nullptr, nullptr, 0);
  // The neighbour is not in this menu, so C goes to the end, just as with null.
  menu.addItem("C", nullptr, stranger, nullptr, 0);
  EXPECT_EQ(menu.read(), "A B C");
  EXPECT_EQ(menu.changes, 3);
}

TEST(Menu, RemovingANullOrForeignItemDoesNothing) {
  uitest::TextMenu menu, other;
  menu.addItem("A", nullptr, nullptr, nullptr, 0);
  ui::Menu::Item* none = nullptr;
  ui::Menu::Item* stranger = other.addItem("X", nullptr, nullptr, nullptr, 0);
  menu.removeItem(none);
  menu.removeItem(stranger);
  // A refused removal leaves the caller's pointer as it was; a successful one nulls it.
  EXPECT_EQ(stranger, other.getItems()[0]);
  EXPECT_EQ(menu.read(), "A");
  ui::Menu::Item* a = menu.getItems()[0];
  menu.removeItem(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(menu.read(), "");
}
