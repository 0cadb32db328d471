/*
 * Drives a viewer session on a desktop of a known name, so that tests can find its window, click
 * in it and use its menu. shownDesktop waits for the picture and remembers the window in top;
 * settle, others and chooseFromMenu all rely on that value. Questions about dialogs go through the
 * session's channel, while keys and clicks go through the screen.
 */
#include <gtest/gtest.h>

#include "tests/e2e/RunningSession.h"

#include "tests/e2e/Channel.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

namespace e2e {

  namespace {
    std::vector<std::string> named(std::vector<std::string> options) {
      options.insert(options.end(), {"--name", RunningSession::desktopName});
      return options;
    }
  }

  const char* const RunningSession::desktopName = "zorE2e session";

  RunningSession::RunningSession(std::vector<std::string> options, std::vector<std::string> serverOptions,
                                 bool connect, zortest::ScratchDir* home, const ServerBound& serverBound)
    : Session(named(std::move(serverOptions)), std::move(options), connect, false, home,
              serverBound) {}

  Window RunningSession::shownDesktop() {
    // Once found, the window is returned without waiting or looking again.
    if (top != None) return top;
    Window drawn = None;
    pollUntil([&] { return (drawn = screen.findDesktopWindow(desktopName, 640, 480)) != None; });
    if (drawn == None || !recorded("incremental=0") || !caughtUp()) return None;
    // Matches the beginning of the title only, so text the viewer adds after the name does no
    // harm.
    for (Window w : screen.mappedTopLevels())
      if (screen.title(w).compare(0, strlen(desktopName), desktopName) == 0) top = w;
    // The new-connection window, which showed the attempt, goes before the
    // keyboard may be given.
    return top != None && settle() ? top : None;
  }

  // The keyboard goes to the desktop only when no other top-level window is left.
  bool RunningSession::settle() {
    if (top == None || !pollUntil([&] { return others().empty(); })) return false;
    screen.focus(top);
    return true;
  }

  bool RunningSession::dialogShown(const std::string& name, bool gone) {
    return pollUntil([&] {
      // Compares the newline too, so the first line must be exactly "shown 1". With gone set, any
      // other answer ends the wait.
      bool shown = channel().command("state " + name).compare(0, 8, "shown 1\n") == 0;
      return shown != gone;
    });
  }

  std::string RunningSession::find(const std::string& dialog, const std::string& leaf) {
    return findElement(channel(), dialog, leaf);
  }

  zortest::Rect RunningSession::placeOf(const std::string& address) {
    return e2e::placeOf(channel(), address);
  }

  void RunningSession::clickWithPointer(Window w, const std::string& address) {
    zortest::Rect r = placeOf(address);
    screen.moveTo(w, r.x + r.w / 2, r.y + r.h / 2);
    screen.button(1, true);
    screen.button(1, false);
  }

  std::vector<Window> RunningSession::others() {
    std::vector<Window> out;
    // While top is still None, this lists every mapped window.
    for (Window w : screen.mappedTopLevels())
      if (w != top) out.push_back(w);
    return out;
  }

  bool RunningSession::chooseFromMenu(unsigned long mnemonic) {
    if (shownDesktop() == None || !settle() || !caughtUp()) return false;
    // Taken before F8, so that the menu can be told from the windows already there.
    std::vector<Window> before = screen.mappedTopLevels();
    auto shown = [&](Window w) {
      std::vector<Window> now = screen.mappedTopLevels();
      return std::find(now.begin(), now.end(), w) != now.end();
    };
    tap(XK_F8);
    Window menu = newWindow(before);
    if (menu == None) return false;
    // A key typed before the menu holds the keyboard can be lost: the
    // viewer grabs it in the same turn of its loop that shows the menu, so
    // a channel answer, from a later turn, comes once it holds it.
    channel().command("dialogs");
    tap(mnemonic);
    // Success means that the menu closed after the key, not that the chosen entry has done its
    // work.
    return pollUntil([&] { return !shown(menu); });
  }

}
