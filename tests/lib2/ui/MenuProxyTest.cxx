/*
 * Checks that a proxy menu repeats its items in several target menus and keeps the copies in step.
 * A grouper fills the proxy, each target gets its own mirror items, and activating a mirror
 * reports the proxy's item to the callback. Changes made to a proxy item reach the mirrors of the
 * targets attached at that time.
 */
#include "lib2/ui/MenuProxy.h"

#include "lib2/ui/MenuGrouper.h"
#include "tests/lib2/ui/MenuFixture.h"

#include <gtest/gtest.h>

TEST(MenuProxy, EachTargetShowsItemsBeforeItsOwnInsertionPoint) {
  uitest::Chosen chosen;
  ui::MenuProxy proxy(&chosen);
  uitest::TextMenu first, second;
  first.addItem("end1", nullptr, nullptr, nullptr, 0);
  ui::Menu::Item* end2 = second.addItem("end2", nullptr, nullptr, nullptr, 0);
  second.addItem("tail", nullptr, nullptr, nullptr, 0);
  proxy.addTarget(&first, nullptr);
  proxy.addTarget(&second, end2);
  ui::MenuGrouper grouper(&proxy);
  ui::Menu::Item* b = grouper.addItem(1, "B", nullptr, nullptr, 0);
  ui::Menu::Item* a = grouper.addItem(0, "A", nullptr, nullptr, 0);
  // A null insertion point means the end, so the group lands after "end1" and B has index 3; in
  // the second menu it has index 2.
  EXPECT_EQ(first.read(), "end1 A - B");
  EXPECT_EQ(second.read(), "A - B end2 tail");

  // Either mirror reports the proxy item.
  first.at(3)->callback->activated(first.at(3));
  second.at(0)->callback->activated(second.at(0));
  ASSERT_EQ(chosen.items.size(), 2u);
  EXPECT_EQ(chosen.items[0], b);
  EXPECT_EQ(chosen.items[1], a);

  b->setChecked(true);
  EXPECT_TRUE(first.at(3)->checked && second.at(2)->checked && b->isChecked());
  grouper.removeItem(b);
  EXPECT_EQ(first.read(), "end1 A");
  EXPECT_EQ(second.read(), "A end2 tail");
  proxy.removeTarget(&second);
  EXPECT_EQ(second.read(), "end2 tail");
  // The targets are declared after the proxy and destroyed before it, so both are detached first.
  proxy.removeTarget(&first);
}

TEST(MenuProxy, ALaterTargetTakesTextsButNotStates) {
  ui::MenuProxy proxy(nullptr);
  ui::Menu::Item* item = proxy.addItem("A", nullptr, nullptr, nullptr, 0);
  item->setEnabled(false);
  item->setText("A2");
  uitest::TextMenu target;
  proxy.addTarget(&target, nullptr);
  EXPECT_EQ(target.read(), "A2");
  EXPECT_TRUE(target.at(0)->enabled);
  // Adding the target again replaces its mirrors rather than doubling them.
  proxy.addTarget(&target, nullptr);
  EXPECT_EQ(target.read(), "A2");
  proxy.removeTarget(&target);
}
