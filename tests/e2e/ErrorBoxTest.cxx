// A start-up failure other than a bad argument shows the error box: the
// program's only window, with its icon, until the user confirms it.
#include <gtest/gtest.h>

#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/Png.h"

#include <X11/keysym.h>

#include <string>
#include <sys/stat.h>
#include <vector>

using e2e::display;

namespace {

  // Starts a viewer that is expected to fail and holds the picture of its error box. Check found
  // before using window or image: after a timeout they may hold nothing, or a window only partly
  // drawn.
  struct Box {
    // A listening failure, after the extra words.
    explicit Box(const std::vector<std::string>& extra = {}) : screen(display()) {
      // The port is already held by this object, so the viewer cannot listen on it.
      std::vector<std::string> args = {"TcpListenAddresses=127.0.0.1", "-listen", held.port};
      // The extra words go in front, so options such as the locale come before the words that
      // start listening.
      args.insert(args.begin(), extra.begin(), extra.end());
      open(args, nullptr);
    }
    // Whatever failure the words bring, for the user of that home.
    Box(const std::vector<std::string>& args, zortest::ScratchDir& home) : screen(display()) {
      open(args, &home);
    }
    void open(const std::vector<std::string>& args, zortest::ScratchDir* home) {
      viewer.reset(new e2e::Viewer(display(), args, home));
      // Shown and drawn whole: the focused button's outline is black and the
      // corner has the background (a first expose can paint only a part).
      found = e2e::pollUntil([this] {
        std::vector<Window> tops = screen.mappedTopLevels();
        // Exactly one window must be mapped on the display, so a box left over from an earlier
        // viewer would keep this one from being found.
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
      // The key events go to the focused window, so the focus has to be set first.
      screen.focus(window);
      screen.key(XK_Return, true);
      screen.key(XK_Return, false);
      return viewer->process.finish(out);
    }
    // Counts in the picture taken by open, not on the live screen; x2 and y2 are themselves
    // outside the area.
    int blackIn(int x1, int y1, int x2, int y2) const {
      int n = 0;
      for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) n += isBlack(image.at(x, y));
      return n;
    }
    // Members are destroyed in reverse order, so the viewer goes before the screen connection and
    // the held port.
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
  // Each picture is its width, its height and one value per pixel: 2 + 16 * 16 = 258 puts the
  // second picture's width at index 258, and 2 + 48 * 48 = 2306 more make 2564.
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
  // The icon is centred in a content area that starts 10 pixels down: a window 155 high has 100 of
  // content, and the icon starts at 10 + 34 = 44.
  int iconTop = 10 + (contentHeight - 32) / 2;
  int coloured = 0;
  for (int y = iconTop; y < iconTop + 32; y++)
    for (int x = 10; x < 42; x++) {
      const zortest::Rgba& c = im.at(x, y);
      // A pixel counts as coloured when its three channels are not all equal, which leaves out the
      // grey background and black text.
      coloured += c.r != c.g || c.g != c.b;
    }
  EXPECT_GT(coloured, 100);
  EXPECT_TRUE(Box::isGrey(im.at(9, iconTop + 16), 216));
  EXPECT_GT(box.blackIn(52, 10, w - 10, 10 + contentHeight), 100);
  // No black left of x = 52 shows that the text stays clear of the icon's column.
  EXPECT_EQ(box.blackIn(0, 0, 52, 10 + contentHeight), 0);

  std::string out;
  EXPECT_EQ(box.confirm(&out), 1);
  EXPECT_NE(out.find("Unable to listen for incoming connections"), std::string::npos) << out;
}

TEST(ErrorBox, ClickingOkEndsTheProgram) {
  Box box;
  ASSERT_TRUE(box.found);
  int w = box.image.width(), h = box.image.height();
  // The button is centred, so half the width and a point 22 pixels above the bottom edge hit it.
  box.screen.moveTo(box.window, w / 2, h - 22);
  box.screen.button(1, true);
  box.screen.button(1, false);
  EXPECT_EQ(box.viewer->process.finish(), 1);
}

TEST(ErrorBox, TheGermanTextIsDrawn) {
  Box english;
  ASSERT_TRUE(english.found);
  int englishWidth = english.image.width();
  // The English box has to be gone before the German one opens, since open accepts only a single
  // window on the display.
  EXPECT_EQ(english.confirm(), 1);

  Box german({"Locale=de"});
  ASSERT_TRUE(german.found);
  zortest::savePng(german.image, e2e::buildPath("tests/e2e/errorbox-de.png"));
  // The pictures are compared by width because the German message is the longer one; the wording
  // itself is checked in the output below.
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
  // No key is sent here, so the program has to end by itself.
  EXPECT_EQ(viewer.process.finish(&out), 1);
  EXPECT_NE(out.find("Bad argument '-bogus'"), std::string::npos) << out;
  EXPECT_TRUE(screen.mappedTopLevels().empty());
}

TEST(ErrorBox, InvalidUtf8InAStringParameterIsShown) {
  // The byte 0xff never occurs in UTF-8. The held port would make listening fail too, so the text
  // checked below tells which failure came first.
  Box box({"display=bad\xff"});
  ASSERT_TRUE(box.found);
  std::string out;
  EXPECT_EQ(box.confirm(&out), 1);
  EXPECT_NE(out.find("Bad UTF-8 string for display"), std::string::npos) << out;
}

TEST(ErrorBox, WithoutADisplayTheBoxOnlyLogs) {
  // The test counts on no X server answering at this display; the message then goes to the output
  // and the program ends without a confirmation.
  e2e::Viewer viewer(":4711", {"127.0.0.1::1"});
  std::string out;
  EXPECT_EQ(viewer.process.finish(&out), 1);
  EXPECT_NE(out.find("unable to open display"), std::string::npos) << out;
}

// Other users' process listings must not show a secret of the command line
// while a start-up box waits: its words turn to dots before anything can
// stop or delay start-up, whatever fails and wherever the secret stands.
TEST(ErrorBox, NoSecretStaysInTheArgumentsWhileTheBoxWaits) {
  const std::string ticket = "0a1b2c3d4e5f6071";
  const std::string password = "pw4711secret";
  zortest::ScratchDir files("zorE2eFiles");
  files.write("colour.zor", "[Connection]\nHost=pc\n[Options]\nColorLevel=full\xff\xfe\n");
  // The viewer runs as another user, who must be able to read the file written above.
  e2e::giveToNobody(files.path());
  // The words that make start-up fail, the content of a preferences file (empty for none), and the
  // message that proves the intended failure happened.
  struct Case {
    std::vector<std::string> failing;
    std::string preferences;
    std::string told;
  } cases[] = {
    {{"-config", "/nonexistent.zor"}, "", "fileOpen(/nonexistent.zor): No such file or directory (2)"},
    {{"-FetchDir=\xff\xfe"}, "", "Bad UTF-8 string for FetchDir"},
    {{files.at("colour.zor")}, "", "Bad UTF-8 string for ColorLevel"},
    {{"-config", files.at("colour.zor")}, "", "Bad UTF-8 string for ColorLevel"},
    {{}, "UserName=ann\xff\n", "Bad UTF-8"},
  };
  for (const Case& c : cases) {
    for (bool secretsFirst : {true, false}) {
      SCOPED_TRACE(c.told + (secretsFirst ? ", secrets first" : ", secrets last"));
      // The order matters below: index 1 is the ticket's value, 2 the whole password option and 3
      // the proxy address with the password inside.
      std::vector<std::string> secrets = {"-Ticket", ticket, "--proxypassword=" + password,
                                          "ProxyServer=socks5://ann:" + password + "@127.0.0.1:1080"};
      std::vector<std::string> args = c.failing;
      args.push_back("127.0.0.1::1");
      args.insert(secretsFirst ? args.begin() : args.end(), secrets.begin(), secrets.end());
      zortest::ScratchDir home("zorE2eHome");
      if (!c.preferences.empty()) {
        // mkdir creates no parents, so each level is made in turn.
        ASSERT_EQ(0, mkdir(home.at(".zor").c_str(), 0700));
        ASSERT_EQ(0, mkdir(home.at(".zor/config.d").c_str(), 0700));
        home.write(".zor/config.d/zorviewer", c.preferences, 0600);
      }
      Box box(args, home);
      ASSERT_TRUE(box.found) << box.viewer->process.outputOnce();
      std::string text = zortest::ScratchDir::read("/proc/" + std::to_string(box.viewer->process.pid) + "/cmdline");
      std::vector<std::string> words;
      // The words in cmdline each end with a NUL: "a\0bc\0" gives "a" from 0 to 1 and "bc" from 2
      // to 4, and the loop stops at 5. A last word without a NUL ends at the text's size.
      for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\0', at);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(at, end - at));
      }
      // The same words, the secrets' values dots, and the password inside
      // the proxy's address.
      std::vector<std::string> shown = args;
      for (std::string& w : shown) {
        // The lengths stay the same. The password option turns to dots as a whole, name included,
        // while the proxy address keeps all but its password.
        if (w == ticket || w == secrets[2]) w = std::string(w.size(), '.');
        if (w == secrets[3]) w.replace(w.find(password), password.size(), password.size(), '.');
      }
      // Keeps the subtraction in the next line from reaching back before the first word.
      ASSERT_LE(shown.size(), words.size());
      // Only the last words are compared, because the program's own name stands before the
      // arguments.
      EXPECT_EQ(shown, std::vector<std::string>(words.end() - shown.size(), words.end()));
      std::string out;
      // The box is answered only now, as the arguments had to be read while it was still waiting.
      EXPECT_EQ(box.confirm(&out), 1);
      EXPECT_NE(out.find(c.told), std::string::npos) << out;
    }
  }
}
