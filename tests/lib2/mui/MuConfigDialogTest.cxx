/*
 * Drives a configuration dialog through its buttons, pages and check boxes and watches a real
 * configuration change. A click on a box writes its parameter at once; Apply and Ok then decide,
 * from the modified state and the answers of the pages, whether the changes are applied and the
 * dialog closes. Sections must be added and the configuration set before controls are created,
 * since a control looks up its parameter there. The dialog fixture counts loads, applies and
 * dismissals, which the tests read to see how far a button press got.
 */
#include "lib2/mui/MuConfigDialog.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuPager.h"
#include "tests/lib2/mui/ConfigDialogFixture.h"
#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

  using namespace mui;

  using configtest::Dialog;

  // A page that adds itself to the dialog as it is built, so tests create it with new and leave it
  // to the dialog. It counts the calls of validate, and a test can make it refuse by clearing
  // valid.
  struct Section : MuConfigSection {
    Section(Dialog* d, const char* name, int order, MuConfigSection* parent = nullptr,
            const char* title = "Title")
      : MuConfigSection(d, parent, name, title, order) {
      d->addSection(this);
    }
    bool validate() override {
      validations++;
      return valid;
    }
    bool valid = true;
    int validations = 0;
  };

  class MuConfigDialogTest : public fake::Test {
  protected:
    MuConfigDialogTest() {}

    // Sends the event from the button itself, as a user's press would. The id must belong to a
    // button of the bar, since the result is used without a check for null.
    void press(int id) {
      MuButton* b = d.getButtonBar()->findButton(id);
      b->notify(b, MuElement::Activated);
    }
    bool applyEnabled() {
      // Reads the state the back-end was last told, not one the model computes.
      return fake::peer(d.getButtonBar()->findButton(MuButtonBar::Apply))->enabled;
    }
    bool policyShown() { return d.getPolicyInfo()->getFrame()->isShown(); }
    fake::Check* flagBox(Section* s) { return static_cast<fake::Check*>(s->addCheck("Flag", "Flag")); }

    // Members are destroyed in reverse order: the dialog first, then the parameters, and last the
    // configuration they point to.
    plat::Configuration conf{"Working"};
    plat::BoolParameter flag{"Flag", "a flag", false, false, &conf};
    plat::BoolParameter locked{"Locked", "by policy", false, false, &conf};
    Dialog d;
  };

  TEST_F(MuConfigDialogTest, ApplyFollowsTheModifiedStateAndOkWithoutChangesOnlyCloses) {
    auto* s = new Section(&d, "one", 50);
    d.setConfiguration(&conf);
    fake::Check* box = flagBox(s);
    // Takes the snapshot that later changes are compared with, which is why Apply starts out
    // disabled.
    d.resetModified();
    d.show();
    EXPECT_TRUE(d.getDialog()->isShown());
    EXPECT_FALSE(applyEnabled());
    box->click();
    EXPECT_EQ(1, flag.getInt());
    EXPECT_EQ(plat::PreferencePriority, flag.getPriority());
    EXPECT_TRUE(applyEnabled());
    press(MuButtonBar::Apply);
    EXPECT_EQ(1, d.applies);
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(d.getDialog()->isShown());
    // Apply has left nothing modified, so Ok closes without asking the page again: validations and
    // applies both stay at 1.
    press(MuButtonBar::Ok);
    EXPECT_EQ(1, s->validations);
    EXPECT_EQ(1, d.applies);
    EXPECT_EQ(1, d.dismissals);
    EXPECT_FALSE(d.getDialog()->isShown());
  }

  TEST_F(MuConfigDialogTest, WithoutASnapshotEverythingCountsAsModified) {
    auto* s = new Section(&d, "one", 50);
    d.setConfiguration(&conf);
    d.show();
    d.updateModified();  // the first check
    EXPECT_EQ(0, d.loads);
    EXPECT_TRUE(d.isModified());
    EXPECT_TRUE(applyEnabled());
    // The same press as in the test before, but with the dialog counted as modified it validates
    // and applies although no control was touched.
    press(MuButtonBar::Ok);
    EXPECT_EQ(1, s->validations);
    EXPECT_EQ(1, d.applies);
  }

  TEST_F(MuConfigDialogTest, ARefusingPageKeepsTheDialogOpenAndApplyEnabled) {
    auto* s = new Section(&d, "one", 50);
    d.setConfiguration(&conf);
    d.show();
    d.updateModified();
    s->valid = false;
    press(MuButtonBar::Apply);
    press(MuButtonBar::Ok);
    // One validation for each press; both stop there, before applying.
    EXPECT_EQ(2, s->validations);
    EXPECT_EQ(0, d.applies);
    EXPECT_EQ(0, d.dismissals);
    EXPECT_TRUE(d.getDialog()->isShown());
    EXPECT_TRUE(applyEnabled());
    // Cancel closes the dialog even though the page still refuses.
    press(MuButtonBar::Cancel);
    EXPECT_EQ(1, d.dismissals);
    EXPECT_FALSE(d.getDialog()->isShown());
  }

  // An exception from applying (a change callback) is shown, not thrown
  // on into the event loop, and the dialog stays with its changes.
  TEST_F(MuConfigDialogTest, AFailureWhileApplyingIsShownAndTheDialogStays) {
    new Section(&d, "one", 50);
    d.setConfiguration(&conf);
    d.show();
    d.updateModified();
    d.failure = "unknown environment variable: NOSUCHVAR";
    std::vector<std::string> shown;
    // Takes the place of the message box's nested event loop: it records the text shown and closes
    // the box.
    fake::Dialog::modalLoop = [&](fake::Dialog* box) {
      MuElement* text = box->findChild("main.frame.split.info.msg");
      shown.push_back(text && text->getLabel() ? text->getLabel() : "<no text>");
      box->close();
    };
    EXPECT_NO_THROW(press(MuButtonBar::Ok));
    // The hook is static and its lambda refers to locals of this test, so it must not outlive
    // them.
    fake::Dialog::modalLoop = nullptr;
    EXPECT_EQ(std::vector<std::string>{d.failure}, shown);
    // The failed attempt is counted, but the dialog was not dismissed.
    EXPECT_EQ(1, d.applies);
    EXPECT_EQ(0, d.dismissals);
    EXPECT_TRUE(d.getDialog()->isShown());
    EXPECT_TRUE(applyEnabled());
  }

  TEST_F(MuConfigDialogTest, ThePolicyNoticeShowsOnlyForAPageWithALockedControl) {
    auto* one = new Section(&d, "one", 50);
    auto* two = new Section(&d, "two", 50);
    d.setConfiguration(&conf);
    // The policy value is in place before the dialog is shown, so the box on page "one" loads as
    // locked. Page "two" holds only Flag, which is free.
    locked.setParam("1", plat::PolicyPriority);
    one->addCheck("Locked", "Locked");
    flagBox(two);
    d.show();
    EXPECT_TRUE(policyShown());
    d.getPager()->selectPage(1);
    EXPECT_EQ(1, d.currentIndex());
    EXPECT_FALSE(policyShown());
  }

  TEST_F(MuConfigDialogTest, PagesFollowTheirOrderAndEqualOrdersTheirAdding) {
    new Section(&d, "b", 50);
    new Section(&d, "z", 100);
    new Section(&d, "a", 50);
    new Section(&d, "first", 10);
    std::vector<std::string> names;
    for (MuConfigSection* s : d.topLevelSections()) names.push_back(s->getName());
    // The orders are 10, 50, 50 and 100. "b" stands before "a" because it was added earlier; names
    // play no part.
    EXPECT_EQ((std::vector<std::string>{"first", "b", "a", "z"}), names);
    MuConfigSection* z = d.findSection("z");
    d.showSection(z);
    EXPECT_EQ(3, d.currentIndex());
    d.removeSection(z);
    // The removed page was the current one and the last, at index 3, so the selection moves to the
    // new last page, 2.
    EXPECT_EQ(2, d.currentIndex());
    EXPECT_EQ(nullptr, d.findSection("z"));
    EXPECT_EQ(3, d.getPager()->childCount());
  }

  TEST_F(MuConfigDialogTest, NestedSectionsWithoutControlsHideAndLoadWithTheirPage) {
    auto* top = new Section(&d, "top", 50);
    auto* empty = new Section(&d, "empty", 0, top);
    auto* full = new Section(&d, "full", 0, top);
    d.setConfiguration(&conf);
    fake::Check* box = flagBox(full);
    // Set after the box was created, so the tick checked below can only come from loading the page
    // on show.
    flag.setParam("1", plat::PreferencePriority);
    d.show();
    EXPECT_FALSE(empty->getPage()->isShown());
    EXPECT_TRUE(full->getPage()->isShown());
    EXPECT_TRUE(box->checked);
    EXPECT_EQ(top, full->topLevel());
    d.removeSection(top);  // its nested sections go first
    EXPECT_EQ(nullptr, d.findSection("full"));
    EXPECT_EQ(0, d.getPager()->childCount());
  }

  TEST_F(MuConfigDialogTest, ListModeShowsTitlesBesideThePager) {
    // Passing false gives the dialog a list beside the pager.
    Dialog listed(false);
    new Section(&listed, "b", 50, nullptr, "Bee");
    new Section(&listed, "a", 10, nullptr, "Ay");
    ASSERT_NE(nullptr, listed.getList());
    // Rows follow the page order, so "a" with 10 is row 0 and "b" with 50 is row 1. Column 0 holds
    // the name and column 1 the title.
    EXPECT_STREQ("a", listed.getList()->cellText(0, 0));
    EXPECT_STREQ("Bee", listed.getList()->cellText(1, 1));
    EXPECT_STREQ("scroll", listed.topLevelSections()[0]->getPage()->typeName());
    listed.getList()->setSelected(1);
    // Selecting a row in the fake only stores its number; the Changed event is what turns the
    // page.
    listed.getList()->notify(listed.getList(), MuElement::Changed);
    EXPECT_EQ(1, listed.currentIndex());
  }

  TEST_F(MuConfigDialogTest, AddCheckNeedsTheParameter) {
    auto* s = new Section(&d, "one", 50);
    d.setConfiguration(&conf);
    EXPECT_THROW(s->addCheck("Nowhere", "x"), plat::Exception);
    // The third argument names a parameter that must be on for the box to be usable. Locked is
    // off, so the box is disabled once the dialog is shown.
    MuCheck* indented = s->addCheck("Flag", "Flag", "Locked");
    EXPECT_STREQ("check", indented->getName());
    EXPECT_STREQ("a flag", fake::peer(indented)->tooltip.c_str());
    d.show();
    EXPECT_FALSE(fake::peer(indented)->enabled);
  }

}
