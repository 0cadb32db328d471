#ifndef TESTS_E2E_SESSION_H
#define TESTS_E2E_SESSION_H

#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/MuiClient.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Defined by gtest, which goes before the X headers that define None.
namespace testing { class AssertionResult; }

namespace e2e {

  // The viewer in a session with the scripted server, its desktop window
  // found and the new-connection window, which shows the attempt until
  // then, gone. The viewer has its test channel.
  struct Session {
    // Viewer options that need the running server, such as those of a
    // proxy that passes connections on to it.
    typedef std::function<std::vector<std::string>(const ServerProcess&)> ServerBound;

    // withAddress false: the viewer is given no server; findDesktop waits
    // for the session the user starts. waitForDesktop false leaves finding
    // it to the caller. A home given is that of an earlier run (the
    // viewer's own new one otherwise).
    Session(std::vector<std::string> serverOptions, std::vector<std::string> viewerOptions,
            bool withAddress = true, bool waitForDesktop = true, zortest::ScratchDir* home = nullptr,
            const ServerBound& serverBound = nullptr);
    // Waits for the desktop window and for the new-connection window to go;
    // whether they did.
    bool findDesktop();
    // The desktop is drawn and has the keyboard, and the viewer has taken
    // what the server sent (caughtUp); false when that never came.
    bool ready();
    // The viewer's test channel, connected on first use.
    zortest::MuiClient& channel();
    // e2e::caughtUp (Channel.h) through the channel.
    ::testing::AssertionResult caughtUp();
    void tap(unsigned long keysym);
    // Chooses the session menu's entry of that mnemonic letter through the
    // menu key; false when the menu never showed or never went.
    bool choose(unsigned long mnemonic);
    // The server recorded part at least times times (waiting for it).
    bool recorded(const std::string& part, size_t times = 1);
    // Types text over what the focused text field holds.
    void retype(const std::string& text);
    // In the file chooser of the title: types path over the folder it
    // starts in and presses Return; whether the chooser then went.
    bool choosePath(const std::string& title, const std::string& path);
    // The chooser of the file-transfer window's "Send files...", opened
    // through the F8 menu; None when it did not come.
    Window openSendFiles();
    // Sends path through that chooser; whether it came and went.
    bool sendFiles(const std::string& path);
    // The first top-level window shown that is not among before (waiting
    // for it); None when none came.
    Window newWindow(const std::vector<Window>& before);
    // A mapped top-level window of the title (waiting for it); None when
    // none came.
    Window window(const std::string& title);
    // No top-level of the title is mapped any more (waiting for that).
    bool gone(const std::string& title);

    ServerProcess server;
    TestScreen screen;
    Viewer viewer;
    Window desktop = None;
    // The key that opens the session menu.
    unsigned long menuKey;

  private:
    std::unique_ptr<zortest::MuiClient> client;
  };

}

#endif
