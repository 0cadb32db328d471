/*
 * Checks message boxes from flags to answer: which dialog flags, title, icon and texts a box gets,
 * which button has the focus, and what getResult() or run() gives for each way of ending it. Boxes
 * that are not application modal return from run() at once, so the test ends them by key or
 * close() and reads getResult() afterwards. Application modal ones answer from run() itself, and a
 * hook set beforehand plays the user inside it.
 */
#include "lib2/mui/MuMessageBox.h"

#include "lib1/os/AppInfo.h"
#include "lib2/mui/MuButtonBar.h"
#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;
  using Box = MuMessageBox;
  using Bar = MuButtonBar;

  class MuMessageBoxTest : public fake::Test {
  protected:
    // Titles are built from these names, so they must be set before a box is made. The last one
    // appears in the title without its ® sign: "Zor Viewer - Title".
    MuMessageBoxTest() { os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer®"); }
    static fake::Dialog* dialog(Box& box) { return static_cast<fake::Dialog*>(box.getDialog()); }
  };

  TEST_F(MuMessageBoxTest, DialogFlagsAndTitle) {
    fake::Tree parent;
    // The expected flags are sums: 0x43 is common to all rows, modal adds 0x10, a parent without
    // modal adds 0x08, and YesNo adds 0x04. So 0x43 + 0x08 gives 0x4b.
    struct Case {
      int flags;
      bool modal;
      MuDialog* parent;
      uint32_t dialogFlags;
    } cases[] = {
      {0, true, nullptr, 0x53},
      {0, false, parent.dialog.get(), 0x4b},
      {0, false, nullptr, 0x43},
      {Box::YesNo, false, nullptr, 0x47},
      {Box::OkCancel, true, nullptr, 0x53},
    };
    for (const Case& c : cases) {
      Box box(c.parent, "m", c.flags, "Title", nullptr, c.modal);
      EXPECT_EQ(c.dialogFlags, box.getDialog()->getDialogFlags()) << c.flags;
      EXPECT_EQ("Zor Viewer - Title", dialog(box)->title);
      EXPECT_STREQ("messagebox", box.getDialog()->getName());
    }
    Box untitled(nullptr, "m", 0);
    EXPECT_EQ("Zor Viewer", dialog(untitled)->title);
  }

  TEST_F(MuMessageBoxTest, ContentsAndIcons) {
    Box box(nullptr, "Message", Box::Warning, nullptr, "Detail");
    MuDialog* d = box.getDialog();
    MuImage* icon = static_cast<MuImage*>(d->findChild("main.frame.split.icon"));
    ASSERT_NE(nullptr, icon);
    EXPECT_STREQ("statusWarning", icon->getImageName());
    MuStatic* msg = static_cast<MuStatic*>(d->findChild("main.frame.split.info.msg"));
    ASSERT_NE(nullptr, msg);
    EXPECT_TRUE(msg->isBold());
    ASSERT_NE(nullptr, d->findChild("main.frame.split.info.detail"));
    EXPECT_EQ(MuSize(480, 0), d->getSize());
    EXPECT_EQ(32 / 2, static_cast<MuLayout*>(d->findChild("main.frame.split"))->spacing);

    // With neither icon nor detail there is no split level, so the message path is one step
    // shorter than above.
    Box plain(nullptr, "Only", Box::NoIcon);
    EXPECT_EQ(nullptr, plain.getDialog()->findChild("main.frame.split"));
    EXPECT_FALSE(static_cast<MuStatic*>(plain.getDialog()->findChild("main.frame.info.msg"))->isBold());
    EXPECT_EQ(nullptr, plain.getDialog()->findChild("main.frame.info.detail"));
    EXPECT_EQ(MuSize(405, 0), plain.getDialog()->getSize());

    EXPECT_STREQ("statusError", Box::iconName(Box::Error));
    // Button flags do not disturb the choice of icon, and flags without an icon bit fall back to
    // the info image.
    EXPECT_STREQ("statusQuestion", Box::iconName(Box::Question | Box::YesNo));
    EXPECT_STREQ("statusInfo", Box::iconName(Box::Info));
    EXPECT_STREQ("statusInfo", Box::iconName(0));
  }

  TEST_F(MuMessageBoxTest, DefaultButtonsAndAnswers) {
    // Adding 0x100 or 0x200 moves the default to the second button but leaves Escape alone. A box
    // with just OK has no button to refuse with, so Escape and closing both answer true.
    struct Case {
      int flags;
      const char* focused;
      const char* escape;
      bool escapeResult;
      bool closedResult;
    } cases[] = {
      {Box::OkOnly, "ok", "ok", true, true},
      {Box::OkCancel, "ok", "cancel", false, false},
      {Box::OkCancel | 0x100, "cancel", "cancel", false, false},
      {Box::YesNo, "yes", "no", false, false},
      {Box::YesNo | 0x200, "no", "no", false, false},
    };
    for (const Case& c : cases) {
      Box box(nullptr, "m", c.flags, nullptr, nullptr, false);
      MuElement* def = box.getDialog()->specialButton(MuDialog::Default);
      ASSERT_NE(nullptr, def);
      EXPECT_STREQ(c.focused, def->getName()) << c.flags;
      EXPECT_TRUE(def->hasFocus());
      MuElement* cancel = box.getDialog()->specialButton(MuDialog::Cancel);
      ASSERT_NE(nullptr, cancel);
      EXPECT_STREQ(c.escape, cancel->getName()) << c.flags;
      // This box is not modal, so run() only shows it and returns false; that is no answer yet.
      // The second run() below brings the hidden box back for the close() check.
      EXPECT_FALSE(box.run());
      EXPECT_TRUE(box.getDialog()->handleKey(0xFF1B));
      EXPECT_FALSE(box.getDialog()->isShown());
      EXPECT_EQ(c.escapeResult, box.getResult()) << c.flags;
      EXPECT_FALSE(box.run());
      EXPECT_TRUE(box.getDialog()->isShown());
      bool closed = box.getDialog()->close();
      // The mask strips 0x100 and 0x200, so YesNo | 0x200 is judged like plain YesNo.
      EXPECT_EQ((c.flags & 15) < Box::YesNo, closed) << c.flags;  // Yes/No boxes cannot be closed
      if (closed) {
        EXPECT_EQ(c.closedResult, box.getResult()) << c.flags;
      }
    }
  }

  TEST_F(MuMessageBoxTest, ApplicationModalRunAnswersWhenEnded) {
    struct Case {
      int flags;
      const char* press;
      bool result;
    } cases[] = {
      {Box::OkCancel, "ok", true},
      {Box::OkCancel, "cancel", false},
      {Box::YesNo, "yes", true},
      {Box::YesNo, "no", false},
      {Box::OkOnly, nullptr, true},  // closed by the window manager
    };
    for (const Case& c : cases) {
      // Has to be in place before run(), which does not return until the box is answered.
      fake::Dialog::modalLoop = [&](fake::Dialog* d) {
        if (!c.press) {
          d->close();
          return;
        }
        MuElement* button = d->findChild((std::string("main.buttons.") + c.press).c_str());
        ASSERT_NE(nullptr, button);
        button->notify(button, MuElement::Activated);
      };
      Box box(nullptr, "m", c.flags);
      EXPECT_EQ(c.result, box.run()) << c.press;
      EXPECT_FALSE(box.getDialog()->isShown());
    }
  }

}
