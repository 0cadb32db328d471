/*
 * Drives the display page and the basic page over real connection options, with fake widgets
 * standing in for the screen. A test sets parameters first, then builds the page, which shows the
 * dialog, and then acts through click(), choose(), type() or slide(). It checks both directions:
 * what the widgets show for a parameter, and what a user's action writes back. A parameter changed
 * after the page is up reaches the widgets through refresh().
 */
#include "libs/cmisc/OptionsDisplay.h"

#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuEdit.h"
#include "lib2/mui/MuSlider.h"
#include "lib2/mui/MuStatic.h"
#include "libs/cmisc/OptionsBasic.h"
#include "tests/libs/cmisc/OptionsFixture.h"

#include <gtest/gtest.h>

// The display page and the basic page share their base; both are covered
// here.
namespace {

  class OptionsDisplayTest : public optionstest::Test {
  protected:
    // The default desktop is 5:4, so a kept aspect gives whole numbers in the tests. The page is
    // handed to the dialog with addSection() and the tests never delete it; the returned pointer
    // is for looking only.
    cmisc::OptionsDisplay* display(rfb::Point size = rfb::Point(1280, 1024)) {
      auto* page = new cmisc::OptionsDisplay(&d, &options, size);
      d.addSection(page);
      d.show();
      return page;
    }
    cmisc::OptionsBasic* basic() {
      auto* page = new cmisc::OptionsBasic(&d, &options);
      d.addSection(page);
      d.show();
      return page;
    }
    // The Changed notification is sent by hand after the value is set, so that the page handles it
    // as it would a user's drag.
    void slide(mui::MuSlider* s, int v) {
      s->setValue(v);
      s->notify(s, mui::MuElement::Changed);
    }
    std::string text(mui::MuEdit* e) { return e->getText().get(); }
  };

  TEST_F(OptionsDisplayTest, AdaptingToTheNetworkChoosesHundredsOfColorsAndDisablesTheSlider) {
    // Automatic selection has to be off first, or the slider would start disabled and the click
    // below would turn it off instead of on.
    options.get("AutoSelect")->setParam("0", plat::PreferencePriority);
    options.setQualityLevel(5, plat::PreferencePriority);
    cmisc::OptionsDisplay* page = display();
    EXPECT_EQ(5, page->getSlider()->getValue());
    EXPECT_TRUE(enabled(page->getSlider()));
    click(page->getAutoSelect());
    // The click replaces level 5 with level 2, and the parameters follow: pal8 with ZRLE.
    EXPECT_EQ(2, page->getSlider()->getValue());
    EXPECT_EQ("pal8", value("ColorLevel"));
    EXPECT_EQ("ZRLE", value("PreferredEncoding"));
    EXPECT_STREQ("Hundreds of colors", page->getQualityInfo()->getLabel());
    EXPECT_FALSE(enabled(page->getSlider()));
    EXPECT_FALSE(enabled(page->getQualityInfo()));
    click(page->getAutoSelect());
    // Turning it off again only frees the slider; the earlier level 5 does not come back.
    EXPECT_EQ("pal8", value("ColorLevel"));
    EXPECT_TRUE(enabled(page->getSlider()));
    slide(page->getSlider(), 3);
    EXPECT_EQ("full", value("ColorLevel"));
    EXPECT_EQ("JRLE", value("PreferredEncoding"));
    // ColorLevel is "full" here while FullColor stays 0, so the two parameters must not be taken
    // for one.
    EXPECT_EQ("0", value("FullColor"));
    EXPECT_STREQ("All available colors, maximum compression", page->getQualityInfo()->getLabel());
  }

  TEST_F(OptionsDisplayTest, AKeptAspectFollowsTheDesktopAndAnEmptyFieldWritesNothing) {
    // A width with nothing after the x means that the height follows from the desktop's aspect.
    options.get("Scaling")->setParam("800x", plat::PreferencePriority);
    cmisc::OptionsDisplay* page = display();
    EXPECT_TRUE(page->getCustom()->isChecked());
    EXPECT_TRUE(page->getPreserveAspect()->isChecked());
    EXPECT_EQ(0, page->getUnits()->getSelected());
    EXPECT_TRUE(enabled(page->getX()));
    type(page->getX(), "640");
    // 640 * 1024 / 1280 = 512. The height is only shown; the stored value keeps the width alone.
    EXPECT_EQ("512", text(page->getY()));
    EXPECT_EQ("640x", value("Scaling"));
    type(page->getX(), "");
    EXPECT_EQ("640x", value("Scaling"));
    // The field just emptied is filled again: 640 of 1280, like 512 of 1024, is 50 percent. With
    // the aspect kept, one percentage is stored for both dimensions.
    choose(page->getUnits(), 1);
    EXPECT_EQ("50", text(page->getX()));
    EXPECT_EQ("50%", value("Scaling"));
    click(page->getWindow());
    EXPECT_EQ("AspectFit", value("Scaling"));
    EXPECT_FALSE(enabled(page->getX()));
    click(page->getNone());
    EXPECT_FALSE(enabled(page->getPreserveAspect()));
  }

  TEST_F(OptionsDisplayTest, WithoutADesktopSizeOneDimensionLeavesTheOther) {
    options.get("Scaling")->setParam("800x600", plat::PreferencePriority);
    // With a size of 0 by 0 there is no ratio to compute from, so the height stays at 600 and a
    // change of units keeps the numbers, altering only how they are written.
    cmisc::OptionsDisplay* page = display(rfb::Point(0, 0));
    type(page->getX(), "640");
    EXPECT_EQ("600", text(page->getY()));
    choose(page->getUnits(), 1);
    EXPECT_EQ("640", text(page->getX()));
    EXPECT_EQ("640%x600%", value("Scaling"));
  }

  TEST_F(OptionsDisplayTest, ScalingByPolicyLocksTheScalingControlsNotTheSlider) {
    options.get("Scaling")->setParam("Fit", 20);  // the pages lock below the preference level
    cmisc::OptionsDisplay* page = display();
    // The casts give the list a single element type, as the getters return different widget
    // classes.
    for (mui::MuElement* e : {static_cast<mui::MuElement*>(page->getNone()),
                              static_cast<mui::MuElement*>(page->getX()),
                              static_cast<mui::MuElement*>(page->getPreserveAspect())})
      EXPECT_TRUE(e->isLocked()) << e->getName();
    EXPECT_FALSE(page->getSlider()->isLocked());
    options.get("ColorLevel")->setParam("full", plat::PolicyPriority);
    // The page is already on show, so the slider learns of the policy value only through
    // refresh().
    page->refresh();
    EXPECT_TRUE(page->getSlider()->isLocked());
  }

  TEST_F(OptionsDisplayTest, TheBasicWindowBoxShowsFitAsTheThirdStateAndWritesNothing) {
    // The box's two plain states stand for AspectFit and None. Fit is neither, so it shows as
    // indeterminate and has to survive both a notification and store().
    options.get("Scaling")->setParam("Fit", plat::PreferencePriority);
    cmisc::OptionsBasic* page = basic();
    EXPECT_TRUE(page->getWindow()->isIndeterminate());
    page->getWindow()->notify(page->getWindow(), mui::MuElement::Changed);  // as the widget reports it
    page->store();
    EXPECT_EQ("Fit", value("Scaling"));
    click(page->getWindow());
    EXPECT_EQ("AspectFit", value("Scaling"));
    click(page->getWindow());
    EXPECT_EQ("None", value("Scaling"));
    EXPECT_STREQ("F8", page->getMenuKey()->getText());
  }

  TEST_F(OptionsDisplayTest, ViewOnlyIsEveryInputAtZero) {
    cmisc::OptionsBasic* page = basic();
    EXPECT_FALSE(page->getViewOnly()->isChecked());
    click(page->getViewOnly());
    for (const char* name : {"SendKeyEvents", "SendPointerEvents", "ServerCutText", "ClientCutText",
                             "EnableChat"})
      EXPECT_EQ("0", value(name)) << name;
    // The box is worked out from the five inputs: one of them back at 1 is enough to clear it.
    options.get("ClientCutText")->setParam("1", plat::PreferencePriority);
    page->refresh();
    EXPECT_FALSE(page->getViewOnly()->isChecked());
    // The first click checks the box and zeroes the inputs, the second clears it and turns them on
    // again.
    click(page->getViewOnly());
    click(page->getViewOnly());
    EXPECT_EQ("1", value("SendKeyEvents"));
  }

}
