#ifndef TESTS_E2E_SESSION_H
#define TESTS_E2E_SESSION_H

#include "tests/e2e/Process.h"
#include "tests/e2e/TestScreen.h"

#include <string>
#include <vector>

namespace e2e {

  // The viewer in a session with the scripted server, its desktop window
  // found and the new-connection window, which shows the attempt until
  // then, gone.
  struct Session {
    Session(std::vector<std::string> serverOptions, std::vector<std::string> viewerOptions);
    // The desktop is drawn and has the keyboard; false when it never came.
    bool ready();
    void tap(unsigned long keysym);
    // Chooses the session menu's entry of that mnemonic letter through the
    // menu key; false when the menu never showed or never went.
    bool choose(unsigned long mnemonic);
    // The server recorded part at least times times (waiting for it).
    bool recorded(const std::string& part, size_t times = 1);
    // A mapped top-level window of the title (waiting for it); None when
    // none came.
    Window window(const std::string& title);
    // No top-level of the title is mapped any more (waiting for that).
    bool gone(const std::string& title);

    ServerProcess server;
    TestScreen screen;
    Viewer viewer;
    Window desktop = None;
  };

}

#endif
