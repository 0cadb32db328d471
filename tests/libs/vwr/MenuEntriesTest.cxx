/*
 * Checks how vwr::MenuEntries orders, enables, activates and removes its entries. CountingEntries
 * counts the change notices and Recorder keeps the texts of the chosen entries, one recorder
 * standing for each module that adds them.
 */
#include "libs/vwr/MenuEntries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

  struct CountingEntries : vwr::MenuEntries {
    void entriesChanged() override { changes++; }
    int changes = 0;
  };

  struct Recorder : vwr::MenuEntry::Action {
    void menuAction(vwr::MenuEntry* entry) override { chosen.push_back(entry->text.get()); }
    std::vector<std::string> chosen;
  };

  std::vector<std::string> texts(const vwr::MenuEntries& m) {
    std::vector<std::string> out;
    for (const auto& e : m.entries()) out.push_back(e->text.get());
    return out;
  }

}

TEST(MenuEntries, GroupsAscendAndKeepTheirOrderOfAdding) {
  CountingEntries menu;
  Recorder first, second;
  menu.addItem(5, "chat", nullptr, &first, 0);
  menu.addItem(2, "keys", nullptr, &second, 0);
  menu.addItem(5, "media", "disk", &second, 0);
  menu.addItem(4, "info", nullptr, &first, 0);
  EXPECT_EQ((std::vector<std::string>{"keys", "info", "chat", "media"}), texts(menu));
  EXPECT_STREQ("disk", menu.entries()[3]->image.get());
  EXPECT_EQ(4, menu.changes);

  vwr::MenuEntry* chat = menu.entries()[2].get();
  chat->setEnabled(false);
  chat->setEnabled(false);
  // Four additions made four notices; disabling adds a fifth, and disabling again changes nothing
  // and adds none.
  EXPECT_EQ(5, menu.changes);
  // A disabled entry does not reach its action, so first.chosen stays empty.
  chat->activate();
  menu.entries()[3]->activate();
  EXPECT_EQ((std::vector<std::string>{}), first.chosen);
  EXPECT_EQ((std::vector<std::string>{"media"}), second.chosen);

  // A module that goes takes its entries along.
  menu.removeItems(&second);
  EXPECT_EQ((std::vector<std::string>{"info", "chat"}), texts(menu));
  // Two entries went, "keys" and "media", but the removal gives one notice.
  EXPECT_EQ(6, menu.changes);
}
