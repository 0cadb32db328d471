// The chat input bar of the running program: a server announcing "Chat"
// shows it as the session starts or when the F8 menu's entry asks for it,
// a line sent from it reaches the server, and the server's hide leaves a
// strip and the keys to the desktop.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Session.h"
#include "tests/support/MuiClient.h"
#include "tests/support/Png.h"

#include <X11/keysym.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

  // The bar slid in: white across its 480 pixels on the bottom edge.
  bool barIn(const zortest::Image& shown) {
    int w = shown.width(), h = shown.height();
    return pixel(shown, w / 2 - 238, h - 86) == 0xffffff && pixel(shown, w / 2 + 238, h - 86) == 0xffffff;
  }

  // Slid out: only its 4-pixel strip is left.
  bool barOut(const zortest::Image& shown) {
    int w = shown.width(), h = shown.height();
    return pixel(shown, w / 2, h - 6) != 0xffffff && pixel(shown, w / 2, h - 2) == 0xffffff;
  }

  std::vector<std::string> chatServer(const std::string& flagsOption) {
    // Flags 2 in answer to each line.
    return {"--image", "pattern", "--version", "4.1", "--extensions", "Chat", flagsOption, "3",
            "--chat-flags-on-line", "2"};
  }

}

TEST(ChatBar, ALineSentFromTheBarReachesTheServerWhoseHideGivesTheKeysBack) {
  // Flags 3 as soon as the session enables chat.
  e2e::Session run(chatServer("--chat-flags-on-enable"), {"_EnableTest=1"});
  ASSERT_NE(None, run.desktop);
  std::unique_ptr<zortest::MuiClient> channel = e2e::channelTo(run.viewer.process);
  ASSERT_TRUE(channel && channel->connected());
  ASSERT_TRUE(e2e::pollUntil([&] {
    return channel->command("dialogs").find("chatwindow") != std::string::npos;
  })) << channel->command("dialogs") << run.server.record();

  // 480 x 88 of white bar centred on the bottom edge, once slid in.
  zortest::Image shown;
  ASSERT_TRUE(e2e::pollUntil([&] { return barIn(shown = run.screen.grab(run.desktop)); }))
    << "no bar at the bottom edge";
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
  ASSERT_TRUE(run.recorded("ExtensionMessage name=Chat bytes=010000000568656c6c6f")) << run.server.record();

  // The server's flags 2: a 4-pixel strip stays; keys go to the desktop.
  ASSERT_TRUE(e2e::pollUntil([&] { return barOut(run.screen.grab(run.desktop)); }))
    << "the bar did not slide out to its strip";
  ASSERT_TRUE(run.ready());
  run.tap(XK_z);
  EXPECT_TRUE(run.recorded("KeyEvent down=0 key=0x7a")) << run.server.record();

  run.server.hangUp();
  run.viewer.process.finish();
}

TEST(ChatBar, TheMenuEntryOpensChatAndALineTypedWithReturnGoesOut) {
  // Flags 3 in answer to the open request.
  e2e::Session run(chatServer("--chat-flags"), {});
  ASSERT_TRUE(run.ready());
  ASSERT_TRUE(run.choose(XK_r));
  // The open request is the one byte 0.
  ASSERT_TRUE(run.recorded("ExtensionMessage name=Chat bytes=00\n")) << run.server.record();

  ASSERT_TRUE(e2e::pollUntil([&] { return barIn(run.screen.grab(run.desktop)); })) << "no bar at the bottom edge";
  // The bar holds the keyboard.
  run.screen.type("hi");
  run.tap(XK_Return);
  ASSERT_TRUE(run.recorded("ExtensionMessage name=Chat bytes=01000000026869\n")) << run.server.record();

  ASSERT_TRUE(e2e::pollUntil([&] { return barOut(run.screen.grab(run.desktop)); }))
    << "the bar did not slide out to its strip";
  run.tap(XK_z);
  EXPECT_TRUE(run.recorded("KeyEvent down=0 key=0x7a"));
  EXPECT_EQ(0u, e2e::count(run.server.record(), "key=0x68"));
}
