/*
 * Checks that a menu model and its widget stay in step: model items create widget entries in the
 * same order, and an activated entry dismisses the widget and reports the model item.
 */
#include "lib2/ui/MenuWvw.h"

#include "lib2/wvw/WMenu.h"
#include "tests/lib2/ui/MenuFixture.h"

#include <gtest/gtest.h>

namespace {
  struct Menu : wvw::WMenu {
    int dismissed = 0;
    void dismiss() override { dismissed++; }
  };
}

TEST(MenuWvw, EntriesFollowTheModelAndReportTheirItem) {
  Menu widget;
  uitest::Chosen chosen;
  ui::MenuWvw menu(&widget, &chosen);
  ui::Menu::Item* b = menu.addItem("&Bravo", nullptr, nullptr, nullptr, 0);
  ui::Menu::Item* a = menu.addItem("&Alpha", nullptr, b, nullptr, 0);
  ASSERT_EQ(widget.getItems().size(), 2u);
  wvw::WMenuItem* first = widget.getItems()[0];
  EXPECT_EQ(first, static_cast<ui::MenuWvw::Item*>(a)->getMenuItem());
  EXPECT_EQ(first->getMnemonic(), 'A');
  a->setMnemonic('l');
  // An explicit mnemonic replaces the one marked by the ampersand, until new text sets it again:
  // 'A', then 'l', then 'Z'.
  EXPECT_EQ(first->getMnemonic(), 'l');
  a->setText("&Zulu");
  EXPECT_EQ(first->getMnemonic(), 'Z');

  a->setChecked(true);
  EXPECT_TRUE(a->isChecked());
  first->activated(first);
  EXPECT_EQ(widget.dismissed, 1);
  ASSERT_EQ(chosen.items.size(), 1u);
  EXPECT_EQ(chosen.items[0], a);

  menu.removeItem(a);
  EXPECT_EQ(widget.getItems().size(), 1u);
}
