/*
 * Builds edit menus from a set of entries and plays choices on them through a callback that
 * records the reported codes. A fake host stands in for the screen, so opening and hiding can be
 * seen, and one test switches the locale to read the translated texts.
 */
#include "lib2/wvw/WEditMenu.h"

#include "lib1/loc/Localize.h"
#include "lib2/wvw/WMenuItem.h"
#include "lib2/wvw/WRootMenu.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

  struct Actions : wvw::WEditMenu::Callback {
    void editAction(int entry) override { seen.push_back(entry); }
    std::vector<int> seen;
  };

  std::vector<std::string> texts(wvw::WEditMenu& m) {
    std::vector<std::string> out;
    for (wvw::WMenuItem* i : m.getMenu()->getItems()) out.push_back(i->getLabel()->getText());
    return out;
  }

}

TEST(WEditMenu, EntriesFollowTheSetAndReportTheirCode) {
  Actions actions;
  // The set 7 holds all three entries and 2 holds Paste alone; choosing Paste later reports that
  // same 2.
  wvw::WEditMenu all(&actions, 7);
  EXPECT_EQ(texts(all), (std::vector<std::string>{"Copy", "Paste", "Select All"}));
  EXPECT_FALSE(all.getMenu()->isVisible());
  wvw::WEditMenu paste(&actions, 2);
  EXPECT_EQ(texts(paste), std::vector<std::string>{"Paste"});
}

TEST(WEditMenu, ChoosingAnEntryOrAnythingElseHidesTheMenu) {
  Actions actions;
  wvwtest::Host host;
  wvw::WEditMenu menu(&actions, 2);
  wvwtest::Patch owner;
  owner.setSize(10, 10);
  host.show(&owner);
  menu.show(rfb::Point(3, 4), &owner);
  EXPECT_EQ(host.screen.shown, menu.getMenu());
  wvw::WMenuItem* pasteItem = menu.getMenu()->getItems()[0];
  pasteItem->activated(pasteItem);
  EXPECT_EQ(actions.seen, std::vector<int>{2});
  EXPECT_EQ(host.screen.shown, nullptr);
  EXPECT_FALSE(menu.getMenu()->isVisible());

  menu.show(rfb::Point(3, 4), &owner);
  // A source that is not one of the entries hides the menu and reports nothing, so the recorded
  // list keeps its single 2.
  menu.activated(&owner);
  EXPECT_EQ(actions.seen, std::vector<int>{2});
  EXPECT_EQ(host.screen.shown, nullptr);
}

TEST(WEditMenu, TheEntriesSpeakTheUsersLanguage) {
  loc::Localize::instance().start(plat::StringList());
  // The locale is set before the menu is built, since its entries are read straight after.
  loc::localeParam.setParam("de", plat::PreferencePriority);
  Actions actions;
  wvw::WEditMenu menu(&actions, 7);
  EXPECT_EQ(texts(menu), (std::vector<std::string>{"Kopieren", "Einfügen", "Alles markieren"}));
  // The setting is shared by the whole process, so it is removed for the tests that follow.
  loc::localeParam.unset(plat::PreferencePriority);
}
