#ifndef TESTS_SUPPORT_FAKEWINDOWMANAGER_H
#define TESTS_SUPPORT_FAKEWINDOWMANAGER_H

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace zortest {

// A stand-in for an EWMH window manager on a test display: its own X
// connection announces a check window and a _NET_SUPPORTED list, and it
// records the client messages sent to the root window. It manages no
// windows. Nothing runs in the background: collect() reads what has
// arrived, after a round trip that the caller's own XSync must precede.
class FakeWindowManager {
public:
  struct Message {
    Window window;
    std::string type;
    long data[5];
  };

  FakeWindowManager(const std::string& display, const std::vector<std::string>& supported);
  ~FakeWindowManager();
  FakeWindowManager(const FakeWindowManager&) = delete;
  FakeWindowManager& operator=(const FakeWindowManager&) = delete;

  // Client messages received since the last call, of the type when given.
  std::vector<Message> collect(const std::string& type = "");

  // Root-window CARDINAL properties such as _NET_WORKAREA.
  void setCardinals(const std::string& property, const std::vector<long>& values);

  // The check window stops pointing at itself, as after a crash that left
  // the root property behind.
  void breakCheckWindow();

  Display* display() const { return display_; }
  Window checkWindow() const { return check_; }

private:
  Atom atom(const std::string& name);

  Display* display_;
  Window root_;
  Window check_;
};

} // namespace zortest

#endif
