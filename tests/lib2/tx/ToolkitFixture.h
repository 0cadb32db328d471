#ifndef TESTS_LIB2_TX_TOOLKITFIXTURE_H
#define TESTS_LIB2_TX_TOOLKITFIXTURE_H

// The toolkit keeps one display connection per process for good, so every
// test runs its toolkit code in a child process of its own, against the
// shared 1024x768 Xvfb or one it starts with other options.

#include "tests/support/Xvfb.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>

namespace txtest {

// The shared 1024x768x24 display, started on first use.
const std::string& sharedDisplay();

// Runs body in a child that opens the toolkit on display; the test fails
// when the child records a failure, throws, crashes or runs over 60 s.
// With open false the body opens the display itself.
void inChild(const std::string& display, const std::function<void()>& body, bool open = true);
inline void inChild(const std::function<void()>& body) { inChild(sharedDisplay(), body); }

// Lets the server catch up, then dispatches what arrived.
void pump();

// A second client of the display, for what other applications do.
class Peer {
public:
  Peer();
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  Atom atom(const char* name);
  // A property's bytes and type; empty with type None when it is missing.
  std::string property(Window w, Atom property, Atom* type = nullptr, int* format = nullptr);
  // The next SelectionNotify for this peer's window after a round trip.
  bool selectionNotify(XSelectionEvent* out);

  Display* display;
  Window window;
};

} // namespace txtest

#endif
