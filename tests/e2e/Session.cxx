/*
 * Drives one viewer against a scripted server as a user would: input is synthesised on the X
 * display, and results are read from window titles and the server's record. The helpers build on
 * one another: sendFiles goes through openSendFiles, which goes through choose, and choose waits
 * in ready until the desktop is drawn before it presses a key. Waiting is done by polling, so
 * false or None means that the expected state did not come in time.
 */
#include <gtest/gtest.h>

#include "tests/e2e/Session.h"

#include "tests/e2e/Channel.h"

#include <X11/keysym.h>

#include <algorithm>

namespace e2e {

  namespace {
    const char* const sendFilesTitle = "Zor Viewer - Send files";

    std::vector<std::string> addressed(std::vector<std::string> options, const ServerProcess& server, bool add,
                                       const Session::ServerBound& serverBound) {
      options.insert(options.begin(), "_EnableTest=1");
      // An empty serverBound tests false and adds nothing. It is called with the server because
      // its options may need the running one.
      if (serverBound) {
        std::vector<std::string> bound = serverBound(server);
        options.insert(options.end(), bound.begin(), bound.end());
      }
      if (add) options.push_back(server.address());
      return options;
    }
  }

  // Members are initialised in the order the header declares them, so server exists when addressed
  // asks for its address. Keep server declared before viewer.
  Session::Session(std::vector<std::string> serverOptions, std::vector<std::string> viewerOptions,
                   bool withAddress, bool waitForDesktop, zortest::ScratchDir* home,
                   const ServerBound& serverBound)
    : server(std::move(serverOptions)), screen(display()),
      viewer(display(), addressed(std::move(viewerOptions), server, withAddress, serverBound), home),
      menuKey(XK_F8) {
    // The result is dropped: when no desktop came, desktop stays None and ready returns false.
    if (withAddress && waitForDesktop) findDesktop();
  }

  bool Session::findDesktop() {
    // Titled "<desktop name> - Zor Viewer"; pop-ups may show beside it.
    // The new-connection window goes once it is up.
    const std::string end = " - Zor Viewer";
    return pollUntil([&] {
      Window found = None;
      bool connecting = false;
      for (Window w : screen.mappedTopLevels()) {
        std::string t = screen.title(w);
        // The strict size test keeps the offset from wrapping. "Channel - Zor Viewer" has 20
        // characters and the ending 13, so the comparison starts at 7.
        if (t.size() > end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0) found = w;
        connecting = connecting || t == "Zor Viewer";
      }
      // A desktop seen while the connecting window is still mapped is not taken yet; the next poll
      // looks again.
      if (!connecting) desktop = found;
      return desktop != None;
    });
  }

  bool Session::ready() {
    if (desktop == None || !recorded("incremental=0")) return false;
    ::testing::AssertionResult taken = caughtUp();
    if (!taken) {
      ADD_FAILURE() << taken.message();
      return false;
    }
    // Keys go to the desktop's own window below the pointer; other windows
    // of the program may cover its middle.
    screen.moveTo(desktop, 20, 20);
    screen.focus(desktop);
    return true;
  }

  zortest::MuiClient& Session::channel() {
    // A dropped connection is replaced here, which ends the life of a reference returned earlier.
    if (!client || !client->connected()) client = channelTo(viewer.process);
    return *client;
  }

  ::testing::AssertionResult Session::caughtUp() { return e2e::caughtUp(channel(), server); }

  void Session::tap(unsigned long keysym) {
    screen.key(keysym, true);
    screen.key(keysym, false);
  }

  bool Session::choose(unsigned long mnemonic) {
    // Listed before the menu key is pressed, since the menu is recognised as the window that is
    // not in this list.
    std::vector<Window> before = screen.mappedTopLevels();
    if (!ready()) return false;
    tap(menuKey);
    Window shown = newWindow(before);
    if (shown == None) return false;
    tap(mnemonic);
    return pollUntil([&] {
      std::vector<Window> now = screen.mappedTopLevels();
      return std::find(now.begin(), now.end(), shown) == now.end();
    });
  }

  bool Session::recorded(const std::string& part, size_t times) {
    return pollUntil([&] { return count(server.record(), part) >= times; });
  }

  void Session::retype(const std::string& text) {
    screen.key(XK_Control_L, true);
    tap(XK_a);
    // Control is released before typing; otherwise the text would arrive as shortcuts.
    screen.key(XK_Control_L, false);
    tap(XK_BackSpace);
    screen.type(text);
  }

  bool Session::choosePath(const std::string& title, const std::string& path) {
    Window chooser = window(title);
    if (chooser == None) return false;
    // The path field has the keyboard.
    screen.focus(chooser);
    retype(path);
    tap(XK_Return);
    return gone(title);
  }

  Window Session::openSendFiles() {
    if (!choose(XK_s)) return None;
    Window transfers = window("Zor Viewer - File Transfer");
    if (transfers == None) return None;
    // "Send files..." sits in the bottom left corner.
    screen.moveTo(transfers, 30, screen.grab(transfers).height() - 15);
    screen.button(1, true);
    screen.button(1, false);
    return window(sendFilesTitle);
  }

  bool Session::sendFiles(const std::string& path) {
    return openSendFiles() != None && choosePath(sendFilesTitle, path);
  }

  Window Session::newWindow(const std::vector<Window>& before) { return screen.newTopLevel(before); }

  Window Session::window(const std::string& title) {
    return screen.topLevel(title);
  }

  bool Session::gone(const std::string& title) {
    // Also true at once when the window has not shown yet, so wait for it with window first, as
    // choosePath does.
    return pollUntil([&] {
      for (Window w : screen.mappedTopLevels())
        if (screen.title(w) == title) return false;
      return true;
    });
  }

}
