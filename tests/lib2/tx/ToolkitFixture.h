#ifndef TESTS_LIB2_TX_TOOLKITFIXTURE_H
#define TESTS_LIB2_TX_TOOLKITFIXTURE_H

// The toolkit keeps one display connection per process for good, so every
// test runs its toolkit code in a child process of its own, against the
// shared 1024x768 Xvfb or one it starts with other options.

#include "lib1/plat/Timer.h"
#include "lib2/rfb/Rect.h"
#include "tests/support/Wait.h"
#include "tests/support/Xvfb.h"

#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace txtest {

// The shared 1024x768x24 display, started on first use.
const std::string& sharedDisplay();

// Runs body in a child that opens the toolkit on display; the test fails
// when the child records a failure, throws, crashes or runs over 5 minutes.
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

  // Takes the keyboard or the pointer as an application that holds it
  // would; whether the server gave it.
  bool grab(bool keyboard);
  // Lets go of both.
  void ungrab();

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

  // Answers TIMESTAMP in place of the time when set, as owners that tell
  // none do: it may write the request's property, or set it to None to
  // refuse; false sends no reply at all.
  std::function<bool(XSelectionRequestEvent& request)> answerTime;
  // False: refuses TARGETS, as programs of an older kind do.
  bool offerTargets = true;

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

// Dispatches X events and fires the current timers until done holds or
// timeoutMs pass; whether it held.
bool runUntil(const std::function<bool()>& done, int timeoutMs = zortest::kEventDeadline.count());

// The person at the display, through XTest on the toolkit's connection;
// whatever is still held is let go when it ends.
class User {
public:
  User();
  ~User();
  User(const User&) = delete;
  User& operator=(const User&) = delete;

  // Moves the pointer to (x, y) of the window.
  void moveTo(Window w, int x, int y);
  void button(unsigned int number, bool down);
  void click(unsigned int number) { button(number, true); button(number, false); }
  void key(KeyCode code, bool down);
  void keysym(unsigned long keysym, bool down);
  // Gives w the input focus and waits until it has arrived.
  void focus(Window w);
  // A keycode that produces keysym alone, mapped on a spare keycode when
  // the keyboard has none.
  KeyCode keycodeFor(unsigned long keysym);

private:
  std::vector<unsigned int> buttons;
  std::vector<KeyCode> keys;
};

// A timer callback that runs a function; repeat keeps the timer going.
struct Call : plat::Timer::Callback {
  explicit Call(std::function<void()> f, bool repeat = false) : f(f), repeat(repeat) {}
  bool timerExpired(plat::Timer*) override { f(); return repeat; }
  std::function<void()> f;
  bool repeat;
};

// The window manager's close button: WM_DELETE_WINDOW sent to w.
void sendDeleteWindow(Window w);

// Answers the next top-level window of that title to be mapped on the
// toolkit's display, from a connection and thread of its own, since a
// modal loop serves only its own window and timers: once the window shows
// it is saved as a PNG under shot (when given), focused, and the keys are
// typed into it. The destructor waits for the thread.
class BoxAnswerer {
public:
  BoxAnswerer(const std::string& title, std::vector<unsigned long> keys, const std::string& shot = "");
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // Whether a window of the title came and was answered; waits for the
  // thread.
  bool answered();
  // The window the box was shown over (WM_TRANSIENT_FOR), None when none;
  // valid after answered().
  Window transientFor = None;

private:
  void run();

  Display* display;
  std::string title, shot;
  std::vector<unsigned long> keys;
  std::atomic<bool> done{false};
  std::thread thread;
};

// The pixel at (x, y) of the window as 0xRRGGBB.
unsigned long pixelAt(Window w, int x, int y);
// The window's rectangle in its parent, once the server has caught up.
rfb::Rect placement(Window w);

// The window as it shows on the screen, saved as a PNG for looking at.
void saveScreenshot(Window w, const std::string& name);

} // namespace txtest

#endif
