// A start-up failure other than a bad argument shows the error box: the
// program's only window, with its icon, until the user confirms it.
#include <gtest/gtest.h>

#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/Png.h"

#include <X11/keysym.h>

#include <string>

using e2e::display;

namespace {

  struct Box {
    explicit Box(const std::vector<std::string>& extra = {}) : screen(display()) {
      std::vector<std::string> args = {"TcpListenAddresses=127.0.0.1", "-listen", held.port};
      args.insert(args.begin(), extra.begin(), extra.end());
      viewer.reset(new e2e::Viewer(display(), args));
      // Shown and drawn whole: the focused button's outline is black and the
      // corner has the background (a first expose can paint only a part).
      found = e2e::pollUntil([this] {
        std::vector<Window> tops = screen.mappedTopLevels();
        if (tops.size() != 1) return false;
        window = tops[0];
        image = screen.grab(window);
        return !image.empty() && isBlack(image.at(image.width() / 2, image.height() - 35)) &&
               isGrey(image.at(2, 2), 216);
      });
    }
    static bool isBlack(const zortest::Rgba& c) { return c.r == 0 && c.g == 0 && c.b == 0; }
    static bool isGrey(const zortest::Rgba& c, int level) {
      return c.r == level && c.g == level && c.b == level;
    }
    // Return on the box; the program's exit status and output.
    int confirm(std::string* out = nullptr) {
      screen.focus(window);
      screen.key(XK_Return, true);
      screen.key(XK_Return, false);
      return viewer->process.finish(out);
    }
    int blackIn(int x1, int y1, int x2, int y2) const {
      int n = 0;
      for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) n += isBlack(image.at(x, y));
      return n;
    }
    zortest::LoopbackPort held;
    e2e::TestScreen screen;
    std::unique_ptr<e2e::Viewer> viewer;
    Window window = 0;
    zortest::Image image;
    bool found = false;
  };

}

TEST(ErrorBox, AListenFailureIsShownUntilReturnIsPressed) {
  Box box;
  ASSERT_TRUE(box.found);
  EXPECT_EQ(box.screen.title(box.window), "Zor Viewer");
  zortest::savePng(box.image, e2e::buildPath("tests/e2e/errorbox-en.png"));

  std::vector<unsigned long> icon = box.screen.cardinals(box.window, "_NET_WM_ICON");
  ASSERT_EQ(icon.size(), 2564u);
  EXPECT_EQ(icon[0], 16u);
  EXPECT_EQ(icon[1], 16u);
  EXPECT_EQ(icon[258], 48u);
  EXPECT_EQ(icon[259], 48u);

  const zortest::Image& im = box.image;
  int w = im.width(), h = im.height();
  EXPECT_TRUE(Box::isGrey(im.at(2, 2), 216));
  EXPECT_TRUE(Box::isGrey(im.at(w - 3, h - 3), 216));
  // Icon left, 32 pixels square, coloured; text right of it, black.
  int contentHeight = h - 55;
  int iconTop = 10 + (contentHeight - 32) / 2;
  int coloured = 0;
  for (int y = iconTop; y < iconTop + 32; y++)
    for (int x = 10; x < 42; x++) {
      const zortest::Rgba& c = im.at(x, y);
      coloured += c.r != c.g || c.g != c.b;
    }
  EXPECT_GT(coloured, 100);
  EXPECT_TRUE(Box::isGrey(im.at(9, iconTop + 16), 216));
  EXPECT_GT(box.blackIn(52, 10, w - 10, 10 + contentHeight), 100);
  EXPECT_EQ(box.blackIn(0, 0, 52, 10 + contentHeight), 0);

  std::string out;
  EXPECT_EQ(box.confirm(&out), 1);
  EXPECT_NE(out.find("Unable to listen for incoming connections"), std::string::npos) << out;
}

TEST(ErrorBox, ClickingOkEndsTheProgram) {
  Box box;
  ASSERT_TRUE(box.found);
  int w = box.image.width(), h = box.image.height();
  box.screen.moveTo(box.window, w / 2, h - 22);
  box.screen.button(1, true);
  box.screen.button(1, false);
  EXPECT_EQ(box.viewer->process.finish(), 1);
}

TEST(ErrorBox, TheGermanTextIsDrawn) {
  Box english;
  ASSERT_TRUE(english.found);
  int englishWidth = english.image.width();
  EXPECT_EQ(english.confirm(), 1);

  Box german({"Locale=de"});
  ASSERT_TRUE(german.found);
  zortest::savePng(german.image, e2e::buildPath("tests/e2e/errorbox-de.png"));
  EXPECT_GT(german.image.width(), englishWidth);
  std::string out;
  EXPECT_EQ(german.confirm(&out), 1);
  EXPECT_NE(out.find("Eingehende Verbindungen können nicht abgehört werden"), std::string::npos)
    << out;
}

TEST(ErrorBox, ABadArgumentShowsNoBox) {
  e2e::TestScreen screen(display());
  e2e::Viewer viewer(display(), {"-bogus"});
  std::string out;
  EXPECT_EQ(viewer.process.finish(&out), 1);
  EXPECT_NE(out.find("Bad argument '-bogus'"), std::string::npos) << out;
  EXPECT_TRUE(screen.mappedTopLevels().empty());
}

TEST(ErrorBox, InvalidUtf8InAStringParameterIsShown) {
  Box box({"display=bad\xff"});
  ASSERT_TRUE(box.found);
  std::string out;
  EXPECT_EQ(box.confirm(&out), 1);
  EXPECT_NE(out.find("Bad UTF-8 string for display"), std::string::npos) << out;
}

TEST(ErrorBox, WithoutADisplayTheBoxOnlyLogs) {
  e2e::Viewer viewer(":4711", {"127.0.0.1::1"});
  std::string out;
  EXPECT_EQ(viewer.process.finish(&out), 1);
  EXPECT_NE(out.find("unable to open display"), std::string::npos) << out;
}
