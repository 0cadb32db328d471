// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/ui/AboutDialog.h"

#include "lib1/loc/Localize.h"
#include "lib1/os/AppInfo.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/qnutil/ProductInfo.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <X11/Xutil.h>

#include <functional>
#include <string>

using txtest::Call;
using txtest::inChild;

namespace {

  typedef ui::AboutDialog::Layout Layout;

  void setProductTexts() {
    os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
    qnutil::ProductInfo& info = qnutil::productInfo;
    // The carets in the product line and in the banner are there to be shown as typed, while those
    // in the about text are live markup. The texts checked below depend on that difference.
    info.productLine = plat::DString(plat::DString::Fmt(), "%s", "Zor ^bViewer 1.0");
    info.aboutText = plat::DString(plat::DString::Fmt(), "%s", "Made ^bwith^b care. ^l2{Thanks}");
    info.bannerSource = plat::DString(plat::DString::Fmt(), "%s", "Zor ^bViewer 1.0\nPlain ^l2{text}");
  }

  // A window without the property gives an empty string. The bytes are copied out before XFree
  // releases them.
  std::string windowName(Window w) {
    XTextProperty p;
    std::string name;
    if (XGetTextProperty(toolkitDisplay, w, &p, XInternAtom(toolkitDisplay, "_NET_WM_NAME", False))) {
      name.assign(reinterpret_cast<char*>(p.value), p.nitems);
      XFree(p.value);
    }
    return name;
  }

  // A box that acts once it is shown, from a timer of its own modal loop.
  struct Driven : ui::AboutDialog {
    // Members are built in the order of their declaration, so the callback exists before the timer
    // that points to it. act is looked up only when the timer fires, which lets a test assign it
    // after construction, but it must be set before runModal, since calling an empty std::function
    // throws.
    Driven(const char* image)
      : ui::AboutDialog(nullptr, nullptr, image, rfb::Point(64, 64)), call([this] { act(); }),
        timer(&call) {}
    void initDialog() override { timer.start(20); }
    std::function<void()> act;
    Call call;
    plat::Timer timer;
  };

}

// First case: the picture fills 10 to 74, the text starts 2 pixels after it at 76, and its top is
// 10 + (64 - 40) / 2 = 22. The box is 276 + 10 = 286 wide, so the 60 by 25 button starts at (286 -
// 60) / 2 = 113, 10 below the picture. In the second case the text is the higher one and the
// picture drops by (81 - 64) / 2 = 8, rounded down.
TEST(AboutDialog, PictureTextAndButtonArePlacedAroundEachOther) {
  rfb::Point picture(64, 64);
  struct Case {
    const rfb::Point* picture;
    rfb::Point text;
    Layout expected;
  } cases[] = {
    {&picture, {200, 40}, {{10, 10, 74, 74}, {76, 22, 276, 62}, {113, 84, 173, 109}, {286, 119}}},
    // A text higher than the picture: the picture is centred beside it.
    {&picture, {100, 81}, {{10, 18, 74, 82}, {76, 10, 176, 91}, {63, 101, 123, 126}, {186, 136}}},
    // No picture: the text alone, the button centred under it.
    {nullptr, {300, 50}, {{}, {10, 10, 310, 60}, {130, 70, 190, 95}, {320, 105}}},
  };
  for (const Case& c : cases) {
    Layout l = ui::AboutDialog::layoutFor(c.picture, c.text);
    // The text width differs in each case, so printing it tells which one failed.
    EXPECT_EQ(c.expected.picture, l.picture) << c.text.x;
    EXPECT_EQ(c.expected.text, l.text) << c.text.x;
    EXPECT_EQ(c.expected.button, l.button) << c.text.x;
    EXPECT_EQ(c.expected.size, l.size) << c.text.x;
  }
}

TEST(AboutDialog, TextsWithAndWithoutLinksShowTheirCaretsLiterally) {
  setProductTexts();
  // With links, the product line has its caret doubled and is followed by a blank line and the
  // about text with its markup intact. Without links, the banner source is used and each caret in
  // it is doubled.
  EXPECT_EQ("Zor ^^bViewer 1.0\n\nMade ^bwith^b care. ^l2{Thanks}",
            std::string(ui::AboutDialog::textFor(true).get()));
  EXPECT_EQ("Zor ^^bViewer 1.0\nPlain ^^l2{text}", std::string(ui::AboutDialog::textFor(false).get()));
}

TEST(AboutDialog, AsRootThePlainTextShowsAndTheButtonEndsTheBox) {
  if (geteuid() != 0) GTEST_SKIP() << "shows the plain text only for root";
  inChild([] {
    // Declared before the box, so it is destroyed after the box and its timer.
    plat::TimerManager timers;
    setProductTexts();
    txtest::User user;
    Driven box("statusInfo");
    EXPECT_EQ(std::string(ui::AboutDialog::textFor(false).get()), box.getText()->getText());
    EXPECT_EQ("zorviewer - About", windowName(box.xWindow));
    ASSERT_NE(nullptr, box.getPicture());
    EXPECT_EQ(rfb::Point(10, 10), box.getPicture()->getPosition());
    // The 12 is the left margin of 10 plus the gap of 2 between picture and text.
    EXPECT_EQ(box.getPicture()->width() + 12, box.getText()->getPosition().x);
    // Runs from the timer while runModal below is still on the stack, so the captured locals are
    // alive.
    box.act = [&] {
      wvw::WLabelButton* ok = box.getButton();
      rfb::Point at = ok->getPosition();
      EXPECT_TRUE(txtest::runUntil([&] { return box.hasImage(); }));
      txtest::pump();
      txtest::saveScreenshot(box.xWindow, "about-box");
      // An offset of 30, 12 is the middle of the 60 by 25 button.
      user.moveTo(box.xWindow, at.x + 30, at.y + 12);
      user.click(1);
    };
    // True means the box was ended by its button; closing the window gives false, as the last case
    // of the next test shows.
    EXPECT_TRUE(box.runModal());
  });
}

TEST(AboutDialog, TheTitleIsGivenOrFormattedInTheUsersLanguage) {
  inChild([] {
    plat::TimerManager timers;
    setProductTexts();
    ui::AboutDialog given("Given", nullptr, nullptr, rfb::Point());
    EXPECT_EQ("Given", windowName(given.xWindow));
    EXPECT_EQ(nullptr, given.getPicture());
    loc::Localize::instance().start(plat::StringList());
    // Set before the next box is built, because the default title is already in place once the
    // constructor returns.
    loc::localeParam.setParam("de", plat::PreferencePriority);
    ui::AboutDialog german(nullptr, nullptr, nullptr, rfb::Point());
    EXPECT_EQ("zorviewer - Info", windowName(german.xWindow));
    loc::localeParam.unset(plat::PreferencePriority);

    Driven closed(nullptr);
    closed.act = [&] { txtest::sendDeleteWindow(closed.xWindow); };
    EXPECT_FALSE(closed.runModal());
  });
}
