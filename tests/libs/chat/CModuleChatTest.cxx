/*
 * Drives the chat module through a live session with a scripted server and compares three views of
 * it: the enabled state of its two menu entries, the messages the server received, and the
 * requests that reached the input bar. A recorder stands in for the bar, and takeEvents both
 * returns and empties its list, so each check sees what happened since the previous call. Network
 * effects are awaited with pumpUntil or sendFlags before anything is asserted.
 */
#include "libs/chat/CModuleChat.h"
#include "tests/libs/vwr/SessionMenuText.h"

#include "libs/vwr/F8Menu.h"
#include "libs/vwr/Toolbar.h"
#include "tests/libs/chat/ChatSession.h"

#include <gtest/gtest.h>

using chattest::ChatSession;
using Kind = zortest::ClientMessage::Kind;

namespace {

  struct ChatServer : ChatSession {};
  // The empty list replaces the default {"Chat"}, so this server announces no extension.
  struct SilentServer : ChatSession {
    SilentServer() : ChatSession({}) {}
  };
  // The server announces Chat here; it is the viewer's own EnableChat option that is off.
  struct ChatDisabled : ChatSession {
    ChatDisabled() : ChatSession({"Chat"}, false) {}
  };

  bool enabled(const ui::MenuProxy::Item* e) { return e->isEnabled(); }

}

TEST_F(ChatServer, ButtonAndEntryAskForAChatWithOneByte) {
  chat::CModuleChat* m = module();
  ASSERT_EQ(1u, session.toolbar->proxy.getItems().size());
  ASSERT_EQ(1u, session.f8Menu->proxy.getItems().size());
  const ui::MenuProxy::Item* button = vwrtest::entry(session.toolbar->proxy.getItems()[0]);
  const ui::MenuProxy::Item* entry = vwrtest::entry(session.f8Menu->proxy.getItems()[0]);
  EXPECT_STREQ("Start chat session", button->getText());
  EXPECT_STREQ("chatTb", button->getImage());
  EXPECT_STREQ("Sta&rt chat session...", entry->getText());
  // Both entries exist before any connection, but stay disabled until Chat is available.
  EXPECT_FALSE(enabled(button));
  EXPECT_FALSE(enabled(entry));

  start();
  ASSERT_TRUE(pumpUntil([&] { return enabled(vwrtest::entry(m->toolbarEntry)) && enabled(vwrtest::entry(m->f8Entry)); }));
  EXPECT_EQ(1u, server.count(chattest::enablesChat));
  // Drops what was recorded while connecting, so the next events belong to the click.
  takeEvents();
  vwrtest::choose(m->toolbarEntry);
  auto sent = server.waitForCount(chattest::isChatMessage, 1);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(zortest::Bytes{0}, sent[0].body);
  // The server's answer brings the bar; asking again changes nothing.
  ASSERT_TRUE(pumpUntil([&] { return m->extension.flags() == 3; }));
  EXPECT_EQ((std::vector<std::string>{"create 1", "show 1"}), takeEvents());
  vwrtest::choose(m->f8Entry);
  sent = server.waitForCount(chattest::isChatMessage, 2);
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(zortest::Bytes{0}, sent[1].body);
  // Repeats the flags already held, so neither create nor show is asked for again.
  ASSERT_TRUE(sendFlags(3));
  EXPECT_TRUE(takeEvents().empty());

  // Withdrawn by the server: the entries go dark and the bar with them.
  server.sendExtensionEnable("Chat", false);
  ASSERT_TRUE(pumpUntil([&] { return !enabled(vwrtest::entry(m->f8Entry)); }));
  EXPECT_FALSE(enabled(vwrtest::entry(m->toolbarEntry)));
  // Reverse of the opening order: the bar is hidden before it is destroyed.
  EXPECT_EQ((std::vector<std::string>{"show 0", "create 0"}), takeEvents());
}

TEST_F(ChatServer, ALostConnectionTakesTheBarAndTheEntries) {
  start();
  chat::CModuleChat* m = module();
  // The server may bring up the bar unasked; no entry was chosen here.
  ASSERT_TRUE(sendFlags(3));
  takeEvents();
  server.closeConnection();
  ASSERT_TRUE(pumpUntil([&] { return journal.has("connectionDeleted"); }));
  EXPECT_FALSE(enabled(vwrtest::entry(m->f8Entry)));
  EXPECT_EQ(0u, m->extension.flags());
  EXPECT_EQ((std::vector<std::string>{"show 0", "create 0"}), takeEvents());
}

TEST_F(SilentServer, NoAnnouncementLeavesTheEntriesDisabled) {
  start();
  // The viewer still sends its own enable message, but that alone does not light the entries.
  EXPECT_TRUE(pumpUntil([&] { return server.count(chattest::enablesChat) == 1; }));
  EXPECT_FALSE(enabled(vwrtest::entry(module()->f8Entry)));
  EXPECT_FALSE(enabled(vwrtest::entry(module()->toolbarEntry)));
}

TEST_F(ChatDisabled, EnableChatOffKeepsTheExtensionOffUntilItIsOn) {
  start();
  chat::CModuleChat* m = module();
  // Calls the handler directly, past the disabled entry; the zero message count below shows that
  // nothing goes out.
  m->menuAction(vwrtest::entry(m->f8Entry));
  ASSERT_TRUE(sendFlags(3));
  EXPECT_FALSE(enabled(vwrtest::entry(m->f8Entry)));
  EXPECT_FALSE(enabled(vwrtest::entry(m->toolbarEntry)));
  EXPECT_EQ(0u, server.count(chattest::enablesChat));
  EXPECT_EQ(0u, server.count(chattest::isChatMessage));

  session.options.getBoolParameter("EnableChat")->setValue(true, 50);
  // Carries the option to the running connection, which then enables Chat without reconnecting.
  session.applyOptions();
  ASSERT_TRUE(pumpUntil([&] { return enabled(vwrtest::entry(m->f8Entry)); }));
  EXPECT_TRUE(pumpUntil([&] { return server.count(chattest::enablesChat) == 1; }));
}
