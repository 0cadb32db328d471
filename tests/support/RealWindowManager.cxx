/*
 * Runs openbox as a child process and judges it by what it does to windows: both the constructor
 * and managesANewWindow() map a window and wait for the ReparentNotify that framing causes. The
 * constructor returns only after that has happened once, so a test starts with a working manager,
 * and the destructor ends the child and waits for it.
 */
#include "tests/support/RealWindowManager.h"
#include "tests/support/Spawn.h"

#include "tests/support/Wait.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace zortest {

RealWindowManager::RealWindowManager(const std::string& display) : display_(display)
{
  Display* d = XOpenDisplay(display.c_str());
  if (!d)
    throw std::runtime_error("cannot open " + display);
  SpawnSetup setup;
  setup.args = {"openbox", "--sm-disable"};
  setup.env = {{"DISPLAY", display}, {"HOME", home.path()}};
  try {
    pid = spawn(setup);
  } catch (...) {
    XCloseDisplay(d);
    throw;
  }
  // Ready once it has framed a window of its own: it announces itself on
  // the root window before it takes over mapping.
  Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  // ReparentNotify reaches only clients that selected it, so this comes before the first map.
  XSelectInput(d, probe, StructureNotifyMask);
  bool up = false;
  // A map made before it took over is never redirected: such a probe is
  // unmapped and mapped again.
  for (int round = 0; round < 30 && !up; round++) {
    XMapWindow(d, probe);
    XSync(d, False);
    // Ten waits of at most 50 ms make a round, and thirty rounds make about 15 seconds before
    // giving up.
    for (int wait = 0; wait < 10 && !up; wait++) {
      struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 50);
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ReparentNotify && e.xreparent.window == probe)
          up = true;
      }
    }
    if (!up)
      XUnmapWindow(d, probe);
  }
  XDestroyWindow(d, probe);
  XSync(d, False);
  XCloseDisplay(d);
  // The destructor does not run when a constructor throws, so the child is ended and reaped here.
  if (!up) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    throw std::runtime_error("openbox did not come up on " + display);
  }
}

bool RealWindowManager::managesANewWindow(std::chrono::milliseconds deadline)
{
  Display* d = XOpenDisplay(display_.c_str());
  if (!d)
    return false;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
  XSelectInput(d, w, StructureNotifyMask);
  XMapWindow(d, w);
  XFlush(d);
  bool framed = false;
  waitUntil(
    [&] {
      // Drains everything queued, since poll() sees only the socket and not events Xlib has
      // already read.
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ReparentNotify && e.xreparent.window == w)
          framed = true;
      }
      return framed;
    },
    [&] {
      struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 50);
    },
    deadline);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return framed;
}

RealWindowManager::~RealWindowManager()
{
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

} // namespace zortest
