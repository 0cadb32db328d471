#ifndef TESTS_LIBS_CHAT_CHATSESSION_H
#define TESTS_LIBS_CHAT_CHATSESSION_H

#include "libs/chat/CFeatureChat.h"
#include "libs/chat/CModuleChat.h"
#include "libs/vwr/CConn.h"
#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/WireWriter.h"

#include <string>
#include <vector>

namespace chattest {

  // Every request that reaches the input bar, as "create 1", "show 0" ...
  inline std::vector<std::string>& guiEvents() {
    static std::vector<std::string> events;
    return events;
  }

  struct RecordingGui : chat::CModuleChat::Gui {
    void createWindow(bool create) override { add("create", create); }
    void showWindow(bool shown) override { add("show", shown); }
    void layoutChanged() override { guiEvents().push_back("layout"); }
    static void add(const char* what, bool on) {
      guiEvents().push_back(std::string(what) + (on ? " 1" : " 0"));
    }
  };

  // Installed before the session's modules are made.
  struct WithRecordingGui {
    WithRecordingGui() {
      guiEvents().clear();
      chat::CModuleChat::setGuiFactory(
        [](vwr::CSession*, chat::CChatExtension*) -> chat::CModuleChat::Gui* {
          return new RecordingGui();
        });
    }
    ~WithRecordingGui() { chat::CModuleChat::setGuiFactory(nullptr); }
  };

  inline bool isChatMessage(const zortest::ClientMessage& m) {
    return m.kind == zortest::ClientMessage::Kind::ExtensionMessage && m.text == "Chat";
  }

  inline bool enablesChat(const zortest::ClientMessage& m) {
    return m.kind == zortest::ClientMessage::Kind::ExtensionEnable && m.text == "Chat" && m.flag;
  }

  // A session with the chat feature, over 4.1 to a scripted server that
  // announces "Chat" unless told otherwise.
  struct ChatSession : WithRecordingGui, vwrtest::LiveSession {
    explicit ChatSession(std::vector<std::string> extensions = {"Chat"}, bool enable = true)
      : vwrtest::LiveSession(serverConfig(extensions)) {
      vwr::CFeature* feature = new chat::CFeatureChat(&mgr);
      feature->registerParameters(session.options);
      session.options.getBoolParameter("EnableChat")->setValue(enable, 50);
      mgr.enableAll(true);
    }

    static zortest::ServerConfig serverConfig(const std::vector<std::string>& extensions) {
      zortest::ServerConfig c = config("RFB 004.001\n", extensions);
      // As servers do: the open request brings the bar, shown.
      c.chatFlagsOnOpen = 3;
      return c;
    }

    chat::CModuleChat* module() { return moduleOf<chat::CModuleChat>(); }

    // The server's wish for the bar; true once the viewer has read it
    // (its flags echo it).
    bool sendFlags(uint32_t flags) {
      server.sendExtensionMessage("Chat", zortest::WireWriter().u8(2).u32(flags).take());
      return caughtUp();
    }

    std::vector<std::string> takeEvents() {
      std::vector<std::string> out;
      out.swap(guiEvents());
      return out;
    }
  };

}

#endif
