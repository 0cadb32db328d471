/*
 * Checks both directions of the chat extension. Flags sent by the test server come out as create
 * and show calls on a recording interface, and texts sent by the client are read back from the
 * server as raw messages. The last test runs the extension with no connection at all.
 */
#include "libs/chat/CChatExtension.h"

#include "tests/libs/chat/ChatSession.h"
#include "tests/support/WireReader.h"

#include <gtest/gtest.h>

using chattest::ChatSession;
using zortest::Bytes;

namespace {

  struct Chat : ChatSession {};

  // The body of a type 1 message: its length field and text.
  std::pair<uint32_t, std::string> line(const Bytes& body) {
    zortest::WireReader r(body);
    EXPECT_EQ(1, r.u8());
    uint32_t length = r.u32();
    Bytes rest = r.rest();
    // Length and text are returned apart, so a length field that disagrees with the bytes sent
    // shows up in the comparison.
    return {length, std::string(rest.begin(), rest.end())};
  }

}

TEST_F(Chat, BarFollowsEachChangedBitExistenceFirst) {
  start();
  // Drops what starting the session reported, so the first step sees its own events alone.
  takeEvents();
  const struct {
    uint32_t flags;
    std::vector<std::string> events;
  } steps[] = {
    {3, {"create 1", "show 1"}},
    {3, {}},
    {2, {"show 0"}},
    {3, {"show 1"}},
    {0, {"create 0", "show 0"}},
    {2, {"create 1"}},
    {0x102, {}},
    {0x101, {"create 0", "show 1"}},
  };
  for (const auto& s : steps) {
    // Bit 1 drives create and bit 0 drives show, and just the bits that differ from the last flags
    // are reported. From 0x102 to 0x101 both change, giving "create 0" and then "show 1". Higher
    // bits raise no event but are kept in flags().
    ASSERT_TRUE(sendFlags(s.flags));
    EXPECT_EQ(s.events, takeEvents()) << "flags " << s.flags;
    EXPECT_EQ(s.flags, module()->extension.flags());
  }
  // Other types are consumed as their type byte and change nothing.
  server.sendExtensionMessage("Chat", {0, 0, 0, 0, 3});
  // Repeats the last flags. Had the message before been taken as flags 3, "create 1" and "create
  // 0" would appear here.
  ASSERT_TRUE(sendFlags(0x101));
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_NE(nullptr, session.conn);
}

TEST_F(Chat, LinesGoOutWithTheirLengthCutAtTheLimit) {
  start();
  chat::CChatExtension& ext = module()->extension;
  std::string longLine(2000, 'x');
  for (size_t i = 0; i < longLine.size(); i++) longLine[i] = static_cast<char>('a' + i % 26);
  // A character that would straddle the limit stays whole, on the other side.
  std::string straddling = std::string(1023, 'q') + "\xc3\xa9";
  ext.sendText(longLine.c_str());
  ext.sendText("");
  // These are 1025 bytes with a two-byte character last, so a cut at 1024 would split it and 1023
  // are sent.
  ext.sendText(straddling.c_str());
  // The literal is broken before the e because a hex escape would take it as another digit. Two of
  // the five characters need two bytes, so the length is 7.
  ext.sendText("Gr\xc3\xbc\xc3\x9f" "e");
  auto sent = server.waitForCount(chattest::isChatMessage, 4);
  ASSERT_EQ(4u, sent.size());
  EXPECT_EQ(std::make_pair(1024u, longLine.substr(0, 1024)), line(sent[0].body));
  // The empty line comes second, so the 976 bytes cut from the first text were not sent as a
  // message of their own.
  EXPECT_EQ(std::make_pair(0u, std::string()), line(sent[1].body));
  EXPECT_EQ(std::make_pair(1023u, straddling.substr(0, 1023)), line(sent[2].body));
  EXPECT_EQ(std::make_pair(7u, std::string("Gr\xc3\xbc\xc3\x9f" "e")), line(sent[3].body));
}

TEST(ChatExtension, WithoutAConnectionNothingIsSentAndTheInterfaceHearsTheState) {
  chattest::WithRecordingGui recording;
  chat::CChatExtension ext;
  ext.sendOpen();
  ext.sendText("nobody listens");
  chattest::RecordingGui gui;
  struct Relay : chat::CChatInterface {
    explicit Relay(chattest::RecordingGui* g) : gui(g) {}
    void createWindow(bool c) override { gui->createWindow(c); }
    void showWindow(bool s) override { gui->showWindow(s); }
    chattest::RecordingGui* gui;
  } relay(&gui);
  // Setting the interface reports the current state at once, without waiting for a change.
  ext.setInterface(&relay);
  EXPECT_EQ((std::vector<std::string>{"create 0", "show 0"}), chattest::guiEvents());
  EXPECT_EQ(nullptr, ext.connection());
}
