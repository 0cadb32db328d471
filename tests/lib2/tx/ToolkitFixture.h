#ifndef TESTS_LIB2_TX_TOOLKITFIXTURE_H
#define TESTS_LIB2_TX_TOOLKITFIXTURE_H

// The toolkit keeps one display connection per process for good, so every
// test runs its toolkit code in a child process of its own, against the
// shared 1024x768 Xvfb or one it starts with other options.

#include "tests/support/Xvfb.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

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

  // A server time, from a property change on the peer's window.
  Time now();
  // The first server time after now(): server time has millisecond steps, so
  // what happens then is strictly newer than anything that happened before.
  Time nextTime();

  Display* display;
  Window window;
};

// Another application owning a selection: it answers the requests that
// reached it each time serve() runs.
class SelectionOwner {
public:
  SelectionOwner(Peer& peer, Atom selection, const std::string& text, bool offerUtf8 = true);
  // Answers UTF8_STRING with INCR and these chunks, then a zero-length end.
  void sendIncr(const std::vector<std::string>& chunks);
  void serve();

  Time time;
  int requests = 0;
  std::vector<std::string> incrChunks;
  bool incrDone = false;

private:
  void answer(XSelectionRequestEvent& request);

  Peer& peer;
  Atom selection;
  std::string text;
  bool offerUtf8;
  bool incr = false;
  Window incrWindow = 0;
  Atom incrProperty = None;
  size_t incrNext = 0;
};

// Rounds of toolkit dispatch and owner service until both are quiet.
void converse(SelectionOwner* owner, int rounds = 8);

} // namespace txtest

#endif
