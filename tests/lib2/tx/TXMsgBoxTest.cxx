// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXMsgBox.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/qnutil/Font.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/wvw/Style.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/LogCapture.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using txtest::Call;
using txtest::inChild;

namespace {

std::vector<std::string> buttonTexts(tx::TXMsgBox& box)
{
  std::vector<std::string> out;
  for (int i = 0; i < box.buttonCount(); i++)
    out.push_back(box.button(i)->getLabel()->getText());
  return out;
}

// A box that acts once it is shown, from a timer of its own modal loop.
struct Driven : tx::TXMsgBox {
  // The timer points at call, and call runs act through this, so call is declared before timer.
  // act must be set before runModal, as calling an empty std::function throws.
  Driven(const char* text, int flags)
    : tx::TXMsgBox(nullptr, text, flags), call([this] { act(); }), timer(&call) {}
  // The delay lets the box finish showing, and act then runs inside the modal loop that runModal
  // has entered.
  void initDialog() override { timer.start(20); }
  std::function<void()> act;
  Call call;
  plat::Timer timer;
};

} // namespace

TEST(TXMsgBox, ButtonsFollowTheFlagsAndTheLanguage)
{
  inChild([] {
    plat::TimerManager timers;
    struct Case { int flags; std::vector<std::string> texts; };
    // The flags select the button set: 0, 1 and 4 have one each, and 2 gives a box without
    // buttons.
    const Case cases[] = {
      {0, {"OK"}}, {1, {"OK", "Cancel"}}, {4, {"Yes", "No"}}, {2, {}},
    };
    for (const Case& c : cases) {
      tx::TXMsgBox box(nullptr, "text", c.flags);
      EXPECT_EQ(buttonTexts(box), c.texts) << c.flags;
    }
    loc::Localize::instance().start(plat::StringList());
    // The box made after the change takes its labels in German. The parameter is unset at the end
    // so the language does not stay changed.
    loc::localeParam.setParam("de", plat::PreferencePriority);
    tx::TXMsgBox german(nullptr, "Frage", 4);
    EXPECT_EQ(buttonTexts(german), (std::vector<std::string>{"Ja", "Nein"}));
    loc::localeParam.unset(plat::PreferencePriority);
  });
}

TEST(TXMsgBox, TheLastButtonCanTakeTheFocusAndReturnPressesIt)
{
  inChild([] {
    plat::TimerManager timers;
    txtest::User user;
    // 0x124 differs from the 0x24 used further down by 0x100, which moves the initial focus from
    // the first button to the second.
    Driven box("Really?", 0x124);
    bool noFocused = false;
    box.act = [&] {
      noFocused = box.button(1)->hasFocus() && !box.button(0)->hasFocus();
      rfb::Point no = box.button(1)->getPosition();
      // The point lies on the top edge of the focused button. Waiting for it to turn 0 makes sure
      // the box is drawn before the screenshot is taken.
      EXPECT_TRUE(txtest::runUntil([&] { return txtest::pixelAt(box.xWindow, no.x + 30, no.y) == 0; }));
      txtest::saveScreenshot(box.xWindow, "question-box");
      // Key events go to the window holding the X input focus, so the box must have it before the
      // keys are sent.
      user.focus(box.xWindow);
      user.keysym(XK_Return, true);
      user.keysym(XK_Return, false);
    };
    EXPECT_FALSE(box.runModal());
    EXPECT_TRUE(noFocused);
    EXPECT_EQ(box.getPressedButton(), 1);

    Driven first("Really?", 0x24);
    first.act = [&] {
      user.focus(first.xWindow);
      user.keysym(XK_Return, true);
      user.keysym(XK_Return, false);
    };
    EXPECT_TRUE(first.runModal());
    EXPECT_EQ(first.getPressedButton(), 0);
  });
}

TEST(TXMsgBox, TheWindowManagersCloseAnswersFalse)
{
  inChild([] {
    plat::TimerManager timers;
    Driven box("Closing", 1);
    box.act = [&] { txtest::sendDeleteWindow(box.xWindow); };
    EXPECT_FALSE(box.runModal());
    // The box has a Cancel button at index 1, but closing the window does not count as pressing
    // it: the index stays -1.
    EXPECT_EQ(box.getPressedButton(), -1);
  });
}

// Escape answers the box's Cancel or No; a box with OK alone it closes as
// the window manager's close does.
TEST(TXMsgBox, EscapePressesCancelOrNoOrClosesTheBox)
{
  inChild([] {
    plat::TimerManager timers;
    txtest::User user;
    // Flags 4 and 0x104 start with the focus on different buttons, yet Escape must give index 1
    // for both.
    struct Case { int flags; int pressed; } cases[] = {{1, 1}, {4, 1}, {0x104, 1}, {0, -1}};
    for (const Case& c : cases) {
      Driven box("Escape?", c.flags);
      box.act = [&] {
        user.focus(box.xWindow);
        user.keysym(XK_Escape, true);
        user.keysym(XK_Escape, false);
      };
      EXPECT_FALSE(box.runModal()) << c.flags;
      EXPECT_EQ(c.pressed, box.getPressedButton()) << c.flags;
    }
  });
}

TEST(TXMsgBox, TheBoxIsLaidOutAroundIconTextAndButtons)
{
  inChild([] {
    plat::TimerManager timers;
    tx::TXMsgBox box(nullptr, "Short", 0x11);
    wvw::WLabel* label = box.getLabel();
    wvw::WImage* icon = box.getIcon();
    ASSERT_EQ(icon->getRect(), rfb::Rect(0, 0, 32, 32));
    // Both buttons get the same width, that of the wider one plus 6 but at least 60, with a gap of
    // 3 between them. Preferred widths up to 54 thus give cells of 60 and a row of 123.
    int cell = std::max(60, std::max(box.button(0)->getPreferredWidth(),
                                     box.button(1)->getPreferredWidth()) + 6);
    int rowWidth = 2 * cell + 3;
    // "Short" is narrower than the buttons, so the label is widened to their row.
    EXPECT_EQ(label->width(), rowWidth);
    int h = std::max(label->height(), 32);
    // The label starts at 52, which is a margin of 10, the icon's 32 and a gap of 10. Without the
    // left margin, a label of 123 gives w = 165, a box 185 wide and buttons at x = 31 and 94.
    int w = 52 + label->width() - 10;
    EXPECT_EQ(box.width, w + 20);
    // The 55 are 10 above the text, 10 between text and buttons, 25 for the buttons and 10 below
    // them.
    EXPECT_EQ(box.height, h + 55);
    EXPECT_EQ(icon->getPosition(), rfb::Point(10, 10 + (h - 32) / 2));
    EXPECT_EQ(label->getPosition(), rfb::Point(52, 10 + (h - label->height()) / 2));
    EXPECT_EQ(box.button(0)->getPosition(), rfb::Point((w - rowWidth) / 2 + 10, h + 20));
    EXPECT_EQ(box.button(1)->getPosition(), rfb::Point((w - rowWidth) / 2 + 13 + cell, h + 20));
    EXPECT_EQ(box.button(0)->getRect(), rfb::Rect(0, 0, cell, 25));
    EXPECT_EQ(box.rootPosition(), rfb::Point((1024 - box.width - 10) / 2, (768 - box.height - 30) / 2));

    std::string words;
    // 360 characters are far too wide for one line. Each wrapped line must fit in 442 pixels, and
    // the space at which a line breaks must not open the next one.
    for (int i = 0; i < 40; i++) words += "wrapping ";
    tx::TXMsgBox wide(nullptr, words.c_str(), 0);
    qnutil::Font* font = wvw::getDefaultStyle()->font;
    EXPECT_GT(wide.getLabel()->getLines().size(), 2u);
    for (const plat::String& line : wide.getLabel()->getLines()) {
      EXPECT_LE(font->textWidth(line.get()), 450 - 8) << line.get();
      EXPECT_NE(line.get()[0], ' ');
    }
  });
}

TEST(TXMsgBox, WindowTitlesNameTheApplication)
{
  inChild([] {
    EXPECT_STREQ(tx::windowTitle(nullptr), "Zor Viewer");
    EXPECT_STREQ(tx::windowTitle("Options"), "Zor Viewer - Options");
  });
}

TEST(TXMsgBox, AnErrorBoxWithoutADisplayIsLogged)
{
  inChild(txtest::sharedDisplay(), [] {
    // No display has been opened here, so showErrorBox has to open one itself. This one doesn't
    // exist, and the log then holds the failure to open it followed by the message, which would
    // otherwise be lost.
    setenv("DISPLAY", ":4711", 1);
    zortest::LogCapture log("TXMsgBox");
    tx::showErrorBox("It failed", "zorviewer");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("unable to open display \":4711\""), std::string::npos)
      << log.lines()[0];
    EXPECT_NE(log.lines()[1].find("It failed"), std::string::npos);
  }, false);
}
