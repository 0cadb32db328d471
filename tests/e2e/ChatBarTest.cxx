// The chat input bar of the running program: a server announcing "Chat"
// shows it as the session starts, a line sent from it reaches the server,
// and the server's hide leaves a strip and the keys to the desktop.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/MuiClient.h"
#include "tests/support/Png.h"

#include <X11/keysym.h>

#include <memory>
#include <sstream>
#include <string>

using e2e::display;

namespace {

  // The address of the bar's element whose path ends with ".name".
  std::string elementPath(zortest::MuiClient& channel, const std::string& name) {
    std::istringstream in(channel.command("list chatwindow"));
    const std::string end = "." + name;
    for (std::string line; std::getline(in, line);) {
      std::string path = line.substr(0, line.find(' '));
      if (path.size() > end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
        return "chatwindow." + path;
    }
    return "";
  }

  uint32_t pixel(const zortest::Image& image, int x, int y) {
    const zortest::Rgba& p = image.at(x, y);
    return uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
  }

}

TEST(ChatBar, ALineSentFromTheBarReachesTheServerWhoseHideGivesTheKeysBack) {
  // Flags 3 as soon as the session enables chat, 2 in answer to a line.
  e2e::ServerProcess server({"--image", "pattern", "--version", "4.1", "--extensions", "Chat", "--chat-flags-on-enable",
                             "3", "--chat-flags-on-line", "2"});
  e2e::TestScreen screen(display());
  e2e::Viewer viewer(display(), {"_EnableTest=1", server.address()});
  Window desktop = None;
  // The new-connection window shows the attempt until the desktop is up.
  ASSERT_TRUE(e2e::pollUntil([&] {
    std::vector<Window> tops = screen.mappedTopLevels();
    if (tops.size() == 1 && screen.title(tops[0]) != "Zor Viewer") desktop = tops[0];
    return desktop != None;
  }));
  std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(viewer.process.pid);
  ASSERT_TRUE(channel && channel->connected());
  ASSERT_TRUE(e2e::pollUntil([&] {
    return channel->command("dialogs").find("chatwindow") != std::string::npos;
  })) << channel->command("dialogs") << server.record();

  // 480 x 88 of white bar centred on the bottom edge, once slid in.
  zortest::Image shown;
  ASSERT_TRUE(e2e::pollUntil([&] {
    shown = screen.grab(desktop);
    int w = shown.width(), h = shown.height();
    return pixel(shown, w / 2 - 238, h - 86) == 0xffffff && pixel(shown, w / 2 + 238, h - 86) == 0xffffff;
  })) << "no bar at the bottom edge";
  int w = shown.width(), h = shown.height();
  EXPECT_NE(0xffffffu, pixel(shown, w / 2 - 242, h - 86)) << "bar wider than 480";
  EXPECT_NE(0xffffffu, pixel(shown, w / 2, h - 91)) << "bar taller than 88";
  zortest::savePng(shown, e2e::buildPath("tests/e2e/chat-bar.png"));

  std::string edit = elementPath(*channel, "chat"), send = elementPath(*channel, "send");
  ASSERT_NE("", edit) << channel->command("list chatwindow");
  ASSERT_NE("", send);
  channel->command("settext " + edit + " hello");
  channel->command("click " + send);
  // Type 1, length 5, "hello".
  ASSERT_TRUE(e2e::pollUntil([&] {
    return server.record().find("ExtensionMessage name=Chat bytes=010000000568656c6c6f") !=
           std::string::npos;
  })) << server.record();

  // The server's flags 2: a 4-pixel strip stays; keys go to the desktop.
  ASSERT_TRUE(e2e::pollUntil([&] {
    zortest::Image hidden = screen.grab(desktop);
    return pixel(hidden, w / 2, h - 6) != 0xffffff && pixel(hidden, w / 2, h - 2) == 0xffffff;
  })) << "the bar did not slide out to its strip";
  screen.focus(desktop);
  screen.key(XK_z, true);
  screen.key(XK_z, false);
  EXPECT_TRUE(e2e::pollUntil([&] {
    return server.record().find("KeyEvent down=0 key=0x7a") != std::string::npos;
  })) << server.record();

  server.hangUp();
  viewer.process.finish();
}
