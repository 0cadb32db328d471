/*
 * Answers questions about the window manager by reading properties of the root window on each
 * call, so a window manager that starts, stops or is replaced is noticed without any cached state.
 * The other queries build on wmIsRunning, except getWorkArea, which trusts the properties alone
 * and falls back to the screen size.
 */
#include "lib2/tx/WindowManager.h"

#include "lib2/tx/TXUtil.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace {

  Window rootWindow() { return DefaultRootWindow(toolkitDisplay); }

  Window windowProperty(Window window) {
    WindowProperty p(window, atomNetSupportingWmCheck(), XA_WINDOW, false);
    if (!p.valid || p.format != 32 || p.items < 1 || !p.data) return 0;
    // Xlib returns format 32 items as longs, even where a long has 64 bits.
    return reinterpret_cast<unsigned long*>(p.data)[0];
  }

}

Window wmIsRunning() {
  Window check = windowProperty(rootWindow());
  if (!check) return 0;
  // The window named there may be gone with a window manager that died.
  XErrorCatcher catcher(true);
  // A live check window names itself in the same property; a stale id does not.
  return windowProperty(check) == check ? check : 0;
}

bool wmPresent() {
  if (wmIsRunning()) return true;
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(toolkitDisplay, rootWindow(), &attrs)) return false;
  // X grants this mask on a window to one client at a time, which is how a window manager without
  // EWMH shows itself.
  return attrs.all_event_masks & SubstructureRedirectMask;
}

bool wmSupports(Atom atom) {
  if (!wmIsRunning()) return false;
  WindowProperty p(rootWindow(), atomNetSupported(), XA_ATOM, false);
  if (!p.valid || p.format != 32 || !p.data) return false;
  const unsigned long* atoms = reinterpret_cast<const unsigned long*>(p.data);
  return std::find(atoms, atoms + p.items, atom) != atoms + p.items;
}

rfb::Rect getWorkArea() {
  uint32_t desktop = 0;
  if (!getCardinalProperty(rootWindow(), atomNetCurrentDesktop(), XA_CARDINAL, &desktop))
    desktop = 0;
  WindowProperty p(rootWindow(), atomNetWorkarea(), XA_CARDINAL, false);
  // Each desktop takes four values: x, y, width, height. With 8 items, desktops 0 and 1 are found
  // and desktop 2 gets the whole screen.
  if (p.valid && p.format == 32 && p.data && desktop < p.items / 4) {
    const long* v = reinterpret_cast<const long*>(p.data) + 4 * static_cast<size_t>(desktop);
    return rfb::Rect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
  }
  int screen = DefaultScreen(toolkitDisplay);
  return rfb::Rect(0, 0, DisplayWidth(toolkitDisplay, screen), DisplayHeight(toolkitDisplay, screen));
}
