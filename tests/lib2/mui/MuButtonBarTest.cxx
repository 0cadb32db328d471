/*
 * Builds button bars in a dialog and in a layout, then checks the order of the buttons, their
 * paths, the dialog's default and cancel buttons, and the labels. The order is compared as one
 * string of child names, which also shows where the stretching spacer stands.
 */
#include "lib2/mui/MuButtonBar.h"

#include "lib1/loc/unix/LocaleSetter.h"
#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;
  using Bar = MuButtonBar;

  class MuButtonBarTest : public fake::Test {
  protected:
    static std::string order(MuLayout* layout) {
      std::string s;
      for (int i = 0; i < layout->childCount(); i++) s += std::string(s.empty() ? "" : ",") + layout->childAt(i)->getName();
      return s;
    }
  };

  TEST_F(MuButtonBarTest, ButtonsStandInTheirPlaces) {
    fake::Tree t;
    Bar bar(t.dialog.get(), Bar::Ok | Bar::Cancel | Bar::Help);
    EXPECT_EQ("help,spacer,cancel,ok", order(bar.getLayout()));
    bar.addButton(Bar::Custom, "first", "First");
    bar.addButton(Bar::Custom, "second", "Second");
    // A new custom button goes in ahead of the earlier custom ones but stays behind help, so
    // "second" comes before "first".
    EXPECT_EQ("help,second,first,spacer,cancel,ok", order(bar.getLayout()));
    EXPECT_EQ(nullptr, bar.addButton(3));
    EXPECT_STREQ("second", bar.findButton(Bar::Custom, "second")->getName());
    EXPECT_EQ(nullptr, bar.findButton(Bar::Custom, "third"));
    EXPECT_EQ(Bar::Custom, bar.buttonId(bar.findButton(Bar::Custom, "first")));
    EXPECT_EQ(0, bar.buttonId(t.panel));
    EXPECT_EQ(0, bar.buttonId(nullptr));

    // Replaces the whole set, custom buttons included. The order of the flags does not matter; the
    // bar has its own.
    bar.setButtons(Bar::Yes | Bar::No | Bar::Next | Bar::Back | Bar::Finish | Bar::Open | Bar::Save |
                   Bar::Continue | Bar::Apply);
    EXPECT_EQ("spacer,apply,continue,save,open,finish,back,next,no,yes", order(bar.getLayout()));
    bar.addButton(Bar::Custom, "again", "Again");
    // "again,spacer" is 5 + 1 + 6 = 12 characters, hence the 12.
    EXPECT_EQ("again,spacer", order(bar.getLayout()).substr(0, 12));
  }

  TEST_F(MuButtonBarTest, PathsDependOnWhereTheBarIsBuilt) {
    fake::Tree t;
    {
      Bar inDialog(t.dialog.get(), Bar::Ok);
      EXPECT_STREQ("buttons.layout.ok", inDialog.findButton(Bar::Ok)->getPath());
      EXPECT_EQ(MuFrame::Footer, inDialog.getFrame()->getType());
      t.dialog->setSize(MuSize(400, 300));
      // The footer frame ends at the lower edge of the 300 high dialog.
      EXPECT_EQ(300 - inDialog.getFrame()->getSize().height, inDialog.getFrame()->getPosition().y);
      Bar inLayout(t.panel, Bar::Ok);
      EXPECT_STREQ("panel.buttons.ok", inLayout.findButton(Bar::Ok)->getPath());
      EXPECT_EQ(nullptr, inLayout.getFrame());
    }
    // Both bars are gone at the end of the block and took their elements with them; only the panel
    // is left in the dialog.
    EXPECT_EQ(1, t.dialog->childCount());
    EXPECT_EQ(0, t.panel->childCount());
  }

  TEST_F(MuButtonBarTest, SpecialButtonsByPreference) {
    fake::Tree t;
    Bar bar(t.dialog.get(), Bar::Next | Bar::Finish | Bar::No);
    // Finish is preferred to Next as default, and No serves as cancel button when there is no
    // Cancel.
    EXPECT_STREQ("finish", t.dialog->specialButton(MuDialog::Default)->getName());
    EXPECT_STREQ("no", t.dialog->specialButton(MuDialog::Cancel)->getName());
    // With false as third argument the bar leaves the dialog's special buttons as they were.
    Bar quiet(t.panel, Bar::Ok, false);
    EXPECT_STREQ("finish", t.dialog->specialButton(MuDialog::Default)->getName());
    // The ids are tried in order: this bar has no Yes, so Ok is taken.
    quiet.setSpecialButton(MuDialog::Default, {Bar::Yes, Bar::Ok});
    EXPECT_EQ(quiet.findButton(Bar::Ok), t.dialog->specialButton(MuDialog::Default));
    // No candidate exists in this bar, so the earlier choice stays.
    quiet.setSpecialButton(MuDialog::Cancel, {Bar::Cancel});
    EXPECT_STREQ("no", t.dialog->specialButton(MuDialog::Cancel)->getName());
  }

  TEST_F(MuButtonBarTest, LabelsAreTranslated) {
    loc::LocaleSetter spanish("es");
    fake::Tree t;
    Bar bar(t.dialog.get(), Bar::Ok | Bar::Cancel);
    EXPECT_STREQ("Aceptar", bar.findButton(Bar::Ok)->getLabel());
    EXPECT_STREQ("Cancelar", bar.findButton(Bar::Cancel)->getLabel());
  }

  TEST_F(MuButtonBarTest, CustomIsNotPartOfAMask) {
    fake::Tree t;
    EXPECT_DEATH(Bar(t.panel, Bar::Ok | Bar::Custom), "Assertion '!\\(buttons & Custom\\)' failed");
  }

}
