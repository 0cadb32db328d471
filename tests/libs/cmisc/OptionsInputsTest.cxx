/*
 * Tests the page that sums up several input parameters in one choice: 0 for all on, 1 for view
 * only, 2 for custom. Picking an entry writes the parameters, and the page then works out the
 * choice again from what they really hold, so a locked parameter can turn view only into custom.
 * Parameters are set before d.show(), or are followed by refresh().
 */
#include "libs/cmisc/OptionsInputs.h"

#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
#include "tests/libs/cmisc/OptionsFixture.h"

#include <gtest/gtest.h>

namespace {

  class OptionsInputsTest : public optionstest::Test {
  protected:
    // Adds the page without showing the dialog, so that each test can set its parameters first.
    OptionsInputsTest() {
      page = new cmisc::OptionsInputs(&d, &options);
      d.addSection(page);
    }
    mui::MuCheck* member(const char* name) {
      return static_cast<mui::MuCheck*>(d.getDialog()->findChild(
        (std::string("main.hsplit.pager.inputs.") + name).c_str()));
    }
    mui::MuCheck* rate() {
      return static_cast<mui::MuCheck*>(member("PointerEventInterval.check"));
    }

    cmisc::OptionsInputs* page;
  };

  TEST_F(OptionsInputsTest, ViewOnlyTurnsEveryUnlockedInputOffButNotTheRateLimit) {
    options.get("PointerEventInterval")->setParam("200", plat::PreferencePriority);
    options.get("EnableChat")->setParam("1", plat::PolicyPriority);
    d.show();
    ASSERT_EQ(4u, page->getMembers().size());  // no file transfer yet
    EXPECT_EQ(0, page->getInputs()->getSelected());
    // Only two entries while the state fits one of them; Custom, at index 2, is there once it is
    // needed.
    EXPECT_EQ(2, page->getInputs()->itemCount());
    choose(page->getInputs(), 1);
    for (const char* name : {"SendKeyEvents", "SendPointerEvents", "ServerCutText", "ClientCutText"})
      EXPECT_EQ("0", value(name)) << name;
    EXPECT_EQ("1", value("EnableChat"));
    EXPECT_EQ("200", value("PointerEventInterval"));
    EXPECT_EQ(2, page->getInputs()->getSelected());  // chat stays on: custom
    EXPECT_FALSE(enabled(rate()));  // the mouse is off
    choose(page->getInputs(), 0);
    EXPECT_EQ("1", value("SendPointerEvents"));
    EXPECT_TRUE(enabled(rate()));
    EXPECT_EQ(0, page->getInputs()->getSelected());
  }

  TEST_F(OptionsInputsTest, HalfASharedClipboardIsCustomAndCustomChangesNothing) {
    options.get("ClientCutText")->setParam("0", plat::PreferencePriority);
    options.get("PointerEventInterval")->setParam("100", plat::PreferencePriority);
    d.show();
    // One box covers both clipboard directions. With one at 1 and the other at 0 it is neither on
    // nor off, and store() must leave both as they are.
    EXPECT_TRUE(member("shareclipboard")->isIndeterminate());
    EXPECT_TRUE(rate()->isIndeterminate());
    EXPECT_EQ(2, page->getInputs()->getSelected());
    EXPECT_STREQ("Custom", page->getInputs()->getText());
    choose(page->getInputs(), 2);
    page->store();
    EXPECT_EQ("0", value("ClientCutText"));
    EXPECT_EQ("1", value("ServerCutText"));
    EXPECT_EQ("100", value("PointerEventInterval"));
  }

  TEST_F(OptionsInputsTest, AMenuKeyOutsideTheListSelectsNothingAndStays) {
    d.show();
    EXPECT_STREQ("F8", page->getMenuKey()->getText());
    options.get("MenuKey")->setParam("F13", plat::PreferencePriority);
    page->refresh();
    // With no entry to select, store() must not write an empty key over F13. Entry 0, chosen
    // below, does stand for the empty key.
    EXPECT_EQ(-1, page->getMenuKey()->getSelected());
    page->store();
    EXPECT_EQ("F13", value("MenuKey"));
    choose(page->getMenuKey(), 0);
    EXPECT_EQ("", value("MenuKey"));
  }

}
