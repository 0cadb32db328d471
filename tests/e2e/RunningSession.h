#ifndef TESTS_E2E_RUNNINGSESSION_H
#define TESTS_E2E_RUNNINGSESSION_H

#include "tests/e2e/Session.h"
#include "tests/support/Image.h"
#include "tests/support/MuiClient.h"

#include <memory>
#include <string>
#include <vector>

namespace e2e {

  // The viewer with its test channel in a session with the scripted server,
  // whose desktop carries a name of its own: what tests of the session's
  // commands share. The viewer's quiet options are those of Viewer.
  class RunningSession : public Session {
  public:
    static const char* const desktopName;

    // connect: whether the viewer is given the server's address, or shows
    // its new-connection window. home and serverBound: as in Session.
    RunningSession(std::vector<std::string> options, std::vector<std::string> serverOptions = {},
                   bool connect = true, zortest::ScratchDir* home = nullptr,
                   const ServerBound& serverBound = nullptr);

    // The desktop's top-level window once it is drawn (the new-connection
    // window shows first), with the keyboard given to it; None when it
    // does not come.
    Window shownDesktop();
    // Waits until the desktop's window is the only one shown (a dialog
    // hidden in the model may still be on the screen, holding the input)
    // and gives it the keyboard; false when that does not come.
    bool settle();
    // Whether the dialog of that name shows before long, or no longer
    // shows (gone); a closed dialog may stay, hidden.
    bool dialogShown(const std::string& name, bool gone = false);
    // The address of the dialog's element whose name is leaf, or "".
    std::string find(const std::string& dialog, const std::string& leaf);

    // Where the element at the address (a dialog's name and an element's
    // path) lies in its dialog's window, as the test channel gives it.
    zortest::Rect placeOf(const std::string& address);
    // Clicks with the pointer in the middle of the element at the address
    // (a dialog's name and an element's path), where it lies in the
    // dialog's window w.
    void clickWithPointer(Window w, const std::string& address);

    // Once settled and caught up with the server, pops the F8 menu up and
    // chooses the entry by its mnemonic; false when the menu did not come
    // or did not go.
    bool chooseFromMenu(unsigned long mnemonic);

  private:
    // The top-level windows shown other than the desktop's.
    std::vector<Window> others();

    Window top = None;
  };

}

#endif
