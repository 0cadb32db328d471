/*
 * Makes a display look as if an EWMH window manager were running. The constructor publishes the
 * check window and the supported list as properties, and collect() later drains the client
 * messages that reached the root window. Every step uses one private X connection, and changes are
 * followed by XSync() so that the server has handled them before a method returns.
 */
#include "tests/support/FakeWindowManager.h"

#include <X11/Xatom.h>

#include <stdexcept>

namespace zortest {

FakeWindowManager::FakeWindowManager(const std::string& display,
                                     const std::vector<std::string>& supported)
{
  display_ = XOpenDisplay(display.c_str());
  if (!display_)
    throw std::runtime_error("FakeWindowManager: cannot open " + display);
  root_ = DefaultRootWindow(display_);
  // Senders following EWMH address the root window with an event mask that includes this bit.
  // Unlike SubstructureRedirectMask, which only one client may hold, it can be selected alongside
  // others.
  XSelectInput(display_, root_, SubstructureNotifyMask);
  check_ = XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0);
  // Xlib takes format 32 property data as an array of long, even where long has 64 bits.
  unsigned long id = check_;
  Atom checkAtom = atom("_NET_SUPPORTING_WM_CHECK");
  // Clients follow the root's property to this window and expect it to name itself, hence the same
  // id on both.
  XChangeProperty(display_, check_, checkAtom, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&id), 1);
  XChangeProperty(display_, root_, checkAtom, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&id), 1);
  std::vector<unsigned long> atoms;
  for (const std::string& name : supported)
    atoms.push_back(atom(name));
  XChangeProperty(display_, root_, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  XSync(display_, False);
}

FakeWindowManager::~FakeWindowManager()
{
  // Properties on the root window outlive the connection that set them, so they are deleted
  // explicitly.
  XDeleteProperty(display_, root_, atom("_NET_SUPPORTING_WM_CHECK"));
  XDeleteProperty(display_, root_, atom("_NET_SUPPORTED"));
  XDestroyWindow(display_, check_);
  XCloseDisplay(display_);
}

Atom FakeWindowManager::atom(const std::string& name)
{
  return XInternAtom(display_, name.c_str(), False);
}

std::vector<FakeWindowManager::Message> FakeWindowManager::collect(const std::string& type)
{
  XSync(display_, False);
  std::vector<Message> messages;
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    // The root's event mask also delivers the creation, mapping and moving of windows, which are
    // dropped here.
    if (event.type != ClientMessage)
      continue;
    char* name = XGetAtomName(display_, event.xclient.message_type);
    Message m{event.xclient.window, name ? name : "", {}};
    if (name)
      XFree(name);
    for (int i = 0; i < 5; i++)
      m.data[i] = event.xclient.data.l[i];
    // Messages of another type have left the queue by now, so a later call will not return them.
    if (type.empty() || m.type == type)
      messages.push_back(m);
  }
  return messages;
}

void FakeWindowManager::setCardinals(const std::string& property, const std::vector<long>& values)
{
  XChangeProperty(display_, root_, atom(property), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
  XSync(display_, False);
}

void FakeWindowManager::breakCheckWindow()
{
  // The root still names the window, but the window no longer confirms it.
  XDeleteProperty(display_, check_, atom("_NET_SUPPORTING_WM_CHECK"));
  XSync(display_, False);
}

} // namespace zortest
