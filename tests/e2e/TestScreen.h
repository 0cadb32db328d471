#ifndef TESTS_E2E_TESTSCREEN_H
#define TESTS_E2E_TESTSCREEN_H

#include "tests/e2e/Process.h"
#include "tests/support/Image.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

  // The test's own connection to the display the viewer runs on: it finds
  // the viewer's windows, reads their pixels, types and clicks through
  // XTest and takes part in selections as another application would.
  class TestScreen {
  public:
    // No window has the input focus until a test gives it.
    explicit TestScreen(const std::string& display);
    ~TestScreen();
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;

    // The deepest viewable window of the given size below the top-level
    // window whose title begins with name: the window the desktop is drawn
    // in. None when there is none yet.
    Window findDesktopWindow(const std::string& name, int width, int height);
    // The viewable windows straight below the root, other than the test's.
    std::vector<Window> mappedTopLevels();
    std::string title(Window w);
    // A mapped top-level window of the title (waiting for it); None when
    // none came.
    Window topLevel(const std::string& title);
    // The first top-level window shown that is not among before (waiting
    // for it); None when none came.
    Window newTopLevel(const std::vector<Window>& before);
    // The window below w, w itself included, whose title begins with
    // prefix: under a window manager a client's window hangs in its frame.
    // None when there is none.
    Window titledBelow(Window w, const std::string& prefix);
    // A property of 32-bit items, such as _NET_WM_ICON; empty when missing.
    std::vector<unsigned long> cardinals(Window w, const char* property);
    // The window's pixels as it shows them.
    zortest::Image grab(Window w);
    // Where the window's (x, y) lies on the screen.
    std::pair<int, int> toRoot(Window w, int x, int y);

    void focus(Window w);
    void moveTo(Window w, int x, int y);
    void button(unsigned int number, bool down);
    // A key by the symbol the display's keyboard map gives it.
    void key(unsigned long keysym, bool down);
    // Presses and releases the keys of a printable ASCII text, with Shift
    // where the keyboard map puts a sign on the shifted level.
    void type(const std::string& text);

    // Takes the selection with text at the server's current time, later
    // than any taken before.
    void own(Atom selection, const std::string& text);
    // Takes the selection with text offered in parts (INCR) of at most
    // chunk bytes, as owners offer texts too large for one property.
    void ownInParts(Atom selection, const std::string& text, size_t chunk);
    // Whether the selection is still the one this connection took.
    bool owns(Atom selection);
    // Answers the requests for owned selections that have arrived, and
    // sends the next part of each transfer whose last part was taken.
    void serve();
    // Requests for a selection's text answered so far.
    int textsAnswered() const { return textsAnswered_; }
    // Transfers in parts that have sent their end.
    int transfersEnded() const { return transfersEnded_; }
    // Selection and target of every request answered so far.
    const std::set<std::pair<Atom, Atom>>& served() const { return served_; }
    // The selection's text as UTF8_STRING; "" when it has no owner or the
    // owner does not answer in time.
    std::string readSelection(Atom selection);

    Atom atom(const char* name);
    Display* display() const { return display_; }

  private:
    Time serverTime();

    // A text going out in parts.
    struct Transfer {
      Window requestor;
      Atom property, type;
      std::string text;
      size_t sent, chunk;
      bool endSent;
    };
    void sendPart(Transfer& t);

    Display* display_;
    Window own_;
    std::map<Atom, std::string> texts_;
    std::map<Atom, size_t> chunks_;
    std::vector<Transfer> transfers_;
    int textsAnswered_ = 0;
    int transfersEnded_ = 0;
    std::map<Atom, Time> times_;
    Time latest_ = 0;
    std::set<std::pair<Atom, Atom>> served_;
  };

  // Same size and colours, whatever the alpha.
  bool sameColours(const zortest::Image& a, const zortest::Image& b);

}

#endif
