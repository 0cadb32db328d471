/*
 * Wraps one X window: its creation, its window manager properties, its size, grabs, focus and
 * selections. Every window enters itself in windowMap under its X id, and handleXEvent brings the
 * object up to date before the event handler sees the event. The two grab pointers are shared by
 * all windows and decide whether a modal window blocks input. Selection reads wait in place for
 * the answer, and serve an owner in this same process on the way. Most window manager hints need
 * setWMProperties to have been called first.
 */
#include "lib2/tx/TXWindow.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/DString.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Time.h"
#include "lib1/plat/Utf8.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWRoot.h"
#include "lib2/tx/TXWindowIcon.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/select.h>
#include <unistd.h>

// The grab holders of the whole program, null when there is none. They follow only grabs made
// through this class, so a direct Xlib grab would leave them wrong.
TXWindow* pointerGrabWindow = nullptr;
TXWindow* keyboardGrabWindow = nullptr;

namespace {

  // The pointer grab freezes the pointer at each press and release, so
  // that a press outside can still go where it would have gone.
  bool grabPassesPressesOn = false;

  plat::LogWriter vlog("TXWindow");

  Window rootWindow() { return DefaultRootWindow(toolkitDisplay); }

  void removeModal(TXWindow* w) {
    modalWindows.erase(std::remove(modalWindows.begin(), modalWindows.end(), w),
                       modalWindows.end());
  }

  const char* defaultClassName() {
    static plat::String name;
    // Built on the first call and kept. Only the company part is lowered: company ABC and
    // application View give abc-View.
    if (name.isNull()) {
      plat::String company = plat::strDup(os::AppInfo::company());
      plat::toLower(company);
      plat::DString text(plat::DString::Fmt(), "%s-%s", company.get() ? company.get() : "",
                         os::AppInfo::app());
      name = plat::strDup(text.str());
    }
    return name;
  }

  bool buttonHeld(const XEvent* event) {
    // Reads the motion member of the event union, so it is meant for MotionNotify only.
    return event->xmotion.state &
           (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
  }

}

TXWindow::TXWindow(int w, int h, TXWindow* parent_, int borderWidth, bool overrideRedirect_)
  : parent(parent_), width(w), height(h), overrideRedirect(overrideRedirect_) {
  memset(&sizeHints, 0, sizeof(sizeHints));
  XSetWindowAttributes attrs;
  attrs.background_pixel = bgPixel;
  attrs.border_pixel = 0;
  attrs.override_redirect = overrideRedirect ? True : False;
  attrs.colormap = toolkitColormap;
  Window parentWindow = parent ? parent->xWindow : rootWindow();
  xWindow = XCreateWindow(toolkitDisplay, parentWindow, 0, 0, width, height, borderWidth,
                          CopyFromParent, CopyFromParent, CopyFromParent,
                          CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWColormap, &attrs);
  // A child shows as soon as it exists; a window without a parent stays hidden until map() is
  // called, which leaves time to set its properties.
  if (parent) map();
  addEventMask(FocusChangeMask | PropertyChangeMask);
  windowMap[xWindow] = this;
}

TXWindow::~TXWindow() {
  // A grab held by a window that is gone would block every later grab.
  if (pointerGrabWindow == this) grabPointer(false);
  if (keyboardGrabWindow == this) grabKeyboard(false);
  // Out of the map before the X window goes, so that an event still queued for this id no longer
  // leads to a dying object.
  windowMap.erase(xWindow);
  removeModal(this);
  clipboardText = nullptr;
  ownedSelections.clear();
  XDestroyWindow(toolkitDisplay, xWindow);
}

void TXWindow::map() {
  XMapWindow(toolkitDisplay, xWindow);
  mapped = true;
}

void TXWindow::unmap() {
  XUnmapWindow(toolkitDisplay, xWindow);
  // A window off the screen must not stay in the modal list, where it could go on holding back
  // input to the others.
  removeModal(this);
  if (toplevel && !overrideRedirect) {
    // ICCCM withdrawal: the window manager must hear of it even when the
    // window was never mapped by it.
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xunmap.type = UnmapNotify;
    event.xunmap.event = rootWindow();
    event.xunmap.window = xWindow;
    event.xunmap.from_configure = False;
    XSendEvent(toolkitDisplay, rootWindow(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Has the server process the unmap and the message before anything that follows, such as the
    // map() in remap().
    XSync(toolkitDisplay, False);
  }
  mapped = false;
}

void TXWindow::remap() {
  unmap();
  // The window manager reads the initial state when a withdrawn window is mapped, so a window last
  // started as an icon would otherwise come back as one.
  setInitialState(false);
  map();
}

void TXWindow::setInitialState(bool iconic) {
  XWMHints* hints = XGetWMHints(toolkitDisplay, xWindow);
  // Without WM_HINTS, which setWMProperties writes, there is nothing to change and the call has no
  // effect.
  if (!hints) return;
  hints->flags |= StateHint;
  hints->initial_state = iconic ? IconicState : NormalState;
  XSetWMHints(toolkitDisplay, xWindow, hints);
  XFree(hints);
}

void TXWindow::iconify() {
  if (mapped) {
    // A mapped window can only ask the window manager to iconify it; one not yet mapped gets there
    // by starting out iconic.
    sendWmClientMessage(xWindow, atomWmChangeState(), IconicState, 0, 0, 0, 0);
  } else {
    setInitialState(true);
    map();
  }
}

void TXWindow::setOverrideRedirect(bool on) {
  XSetWindowAttributes attrs;
  attrs.override_redirect = on ? True : False;
  // The server looks at this attribute when the window is mapped, so on a window already showing
  // it counts from the next map.
  XChangeWindowAttributes(toolkitDisplay, xWindow, CWOverrideRedirect, &attrs);
  overrideRedirect = on;
}

TXEventHandler* TXWindow::setEventHandler(TXEventHandler* handler) {
  TXEventHandler* old = eventHandler;
  eventHandler = handler;
  return old;
}

void TXWindow::addEventMask(long bits) {
  // XSelectInput replaces the whole mask of this client, so the bits are gathered here and sent
  // complete each time.
  eventMask |= bits;
  XSelectInput(toolkitDisplay, xWindow, eventMask);
}

void TXWindow::removeEventMask(long bits) {
  eventMask &= ~bits;
  XSelectInput(toolkitDisplay, xWindow, eventMask);
}

void TXWindow::setBorderWidth(int w) {
  XWindowChanges changes;
  changes.border_width = w;
  XConfigureWindow(toolkitDisplay, xWindow, CWBorderWidth, &changes);
}

void TXWindow::setUrgent(bool urgent) {
  XWMHints* hints = XGetWMHints(toolkitDisplay, xWindow);
  if (!hints) return;
  if (urgent)
    hints->flags |= XUrgencyHint;
  else
    hints->flags &= ~XUrgencyHint;
  XSetWMHints(toolkitDisplay, xWindow, hints);
  XFree(hints);
}

void TXWindow::setName(const char* name) {
  // The old properties carry Latin-1 and may lose characters; window managers that know the _NET
  // names read the UTF-8 written below.
  plat::String latin1 = plat::utf8ToLatin1(name);
  XStoreName(toolkitDisplay, xWindow, latin1);
  XSetIconName(toolkitDisplay, xWindow, latin1);
  int length = static_cast<int>(plat::strLen(name));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(name ? name : "");
  XChangeProperty(toolkitDisplay, xWindow, atomNetWmName(), atomUtf8String(), 8,
                  PropModeReplace, bytes, length);
  XChangeProperty(toolkitDisplay, xWindow, atomNetWmIconName(), atomUtf8String(), 8,
                  PropModeReplace, bytes, length);
}

void TXWindow::setWMProperties(const char* name, TXDeleteWindowCallback* callback,
                               const char* className) {
  // From here on unmap() also sends the ICCCM withdrawal message, which an override-redirect
  // window must not do; that is why the flag is cleared next.
  toplevel = true;
  if (overrideRedirect) setOverrideRedirect(false);

  XWMHints wmHints;
  memset(&wmHints, 0, sizeof(wmHints));
  wmHints.flags = InputHint | StateHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;

  plat::String resName = plat::strDup(name ? name : "");
  plat::String resClass = plat::strDup(className ? className : defaultClassName());
  XClassHint classHint;
  classHint.res_name = resName.buf();
  classHint.res_class = resClass.buf();

  XSetWMProperties(toolkitDisplay, xWindow, nullptr, nullptr, nullptr, 0, &sizeHints, &wmHints,
                   &classHint);
  setName(name);

  Atom protocols[2] = {atomWmTakeFocus(), atomWmDeleteWindow()};
  // The order of the array matters: without a callback only the first entry is announced, and the
  // window manager knows that it cannot ask this window to close.
  XSetWMProtocols(toolkitDisplay, xWindow, protocols, callback ? 2 : 1);
  deleteWindowCallback = callback;

  // Besides reporting maps and size changes, this bit makes resize() look for sizes set by the
  // window manager.
  addEventMask(StructureNotifyMask);

  // Xlib takes data of format 32 as an array of long, even where a long has 64 bits; an int here
  // would be read past its end.
  unsigned long pid = getpid();
  XChangeProperty(toolkitDisplay, xWindow, atomNetWmPid(), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);

  if (const TXWindowIcon* icon = TXWindowIcon::defaultIcon())
    XChangeProperty(toolkitDisplay, xWindow, atomNetWmIcon(), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon->data()), icon->length());
}

void TXWindow::setSizeHints() { XSetWMNormalHints(toolkitDisplay, xWindow, &sizeHints); }

void TXWindow::setMinSize(int w, int h) {
  // A zero in either dimension lifts the limit altogether.
  if (w && h) {
    sizeHints.flags |= PMinSize;
    sizeHints.min_width = w;
    sizeHints.min_height = h;
  } else {
    sizeHints.flags &= ~PMinSize;
  }
  setSizeHints();
}

void TXWindow::setMaxSize(int w, int h) {
  // Each change of the hints costs the window manager a new reading of
  // them: one that changes nothing is not made.
  bool had = sizeHints.flags & PMaxSize;
  // The whole of w && h chooses the test. With a limit asked for, the old one must be set and
  // equal; with none asked for, it is enough that none is set, so setMaxSize(0, 0) on a fresh
  // window returns here.
  if (w && h ? had && sizeHints.max_width == w && sizeHints.max_height == h : !had) return;
  if (w && h) {
    sizeHints.flags |= PMaxSize;
    sizeHints.max_width = w;
    sizeHints.max_height = h;
  } else {
    sizeHints.flags &= ~PMaxSize;
  }
  setSizeHints();
}

void TXWindow::setFixedSize(bool fixed) {
  if (fixed) {
    // Fixed means that minimum and maximum both equal the present size, so the hints have to be
    // renewed whenever that size changes, as resize() does. Switching it off drops both limits,
    // those from setMinSize and setMaxSize included.
    sizeHints.flags |= PMinSize | PMaxSize;
    sizeHints.min_width = sizeHints.max_width = width;
    sizeHints.min_height = sizeHints.max_height = height;
  } else {
    sizeHints.flags &= ~(PMinSize | PMaxSize);
  }
  fixedSize = fixed;
  setSizeHints();
}

void TXWindow::setPosition(rfb::Point position, bool move) {
  // Marks the position as the user's choice, which window managers tend to respect instead of
  // placing the window themselves.
  sizeHints.flags |= USPosition;
  sizeHints.x = position.x;
  sizeHints.y = position.y;
  setSizeHints();
  if (move) XMoveWindow(toolkitDisplay, xWindow, position.x, position.y);
}

rfb::Point TXWindow::rootPosition() {
  int x = 0, y = 0;
  Window child;
  // Translating the window's own origin gives its place on the root window even when the window
  // manager has put it inside a frame.
  XTranslateCoordinates(toolkitDisplay, xWindow, rootWindow(), 0, 0, &x, &y, &child);
  return rfb::Point(x, y);
}

void TXWindow::centreOnScreen() {
  int screen = DefaultScreen(toolkitDisplay);
  int sw = DisplayWidth(toolkitDisplay, screen);
  int sh = DisplayHeight(toolkitDisplay, screen);
  // On a 1920x1080 screen a 400x300 window goes to x = (1920 - 400 - 10) / 2 = 755 and y = (1080 -
  // 300 - 30) / 2 = 375. A window larger than the screen gets negative coordinates.
  setPosition(rfb::Point((sw - width - 10) / 2, (sh - height - 30) / 2), true);
}

void TXWindow::resize(int w, int h) {
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  // Only a window that hears of its configuration can have been resized by
  // another client (the window manager); the size of any other is the one
  // last asked for, and a round trip would only slow a flood of changes.
  if (eventMask & StructureNotifyMask) {
    // The round trip brings in the events the server has already sent; of the configurations among
    // them only the last one counts.
    XSync(toolkitDisplay, False);
    XEvent event;
    bool had = false;
    while (XCheckTypedWindowEvent(toolkitDisplay, xWindow, ConfigureNotify, &event)) had = true;
    if (had) {
      width = event.xconfigure.width;
      height = event.xconfigure.height;
    }
  }
  if (w == width && h == height) return;
  bool wasFixed = fixedSize;
  // Hints that still demand the old size would contradict the new one, so they are lifted for the
  // change and set again from the new width and height.
  if (wasFixed) setFixedSize(false);
  XResizeWindow(toolkitDisplay, xWindow, w, h);
  // Stored before the server confirms, so that resizeNotify sees the new size and a
  // ConfigureNotify with the same size does not cause a second call.
  width = w;
  height = h;
  resizeNotify();
  if (wasFixed) setFixedSize(true);
}

void TXWindow::setGeometry(const char* userGeometry, rfb::Rect rect) {
  char defaultGeometry[64];
  snprintf(defaultGeometry, sizeof(defaultGeometry), "%dx%d+%d+%d", rect.width(),
           rect.height(), rect.tl.x, rect.tl.y);
  if (userGeometry && !*userGeometry) userGeometry = nullptr;
  int x = 0, y = 0, w = 0, h = 0, gravity = 0;
  // Parts the user leaves out come from the default: with a rect of 800x600 at 100,50 and a user
  // string of +0+0 the result is 800x600 at 0,0. The size hints take part, so a minimum set
  // earlier still holds.
  XWMGeometry(toolkitDisplay, DefaultScreen(toolkitDisplay), userGeometry, defaultGeometry, 0,
              &sizeHints, &x, &y, &w, &h, &gravity);
  // A position such as -0-0 is counted from the bottom right; the gravity tells the window manager
  // which corner to keep in place when it adds its frame.
  sizeHints.flags |= PWinGravity;
  sizeHints.win_gravity = gravity;
  setSizeHints();
  setPosition(rfb::Point(x, y), true);
  resize(w, h);
}

bool TXWindow::grabPointer(bool grab, Cursor cursor, bool passPressesOn) {
  if (grab) {
    // One grab at a time for the whole program: even the holder gets false when it asks again. The
    // server may refuse as well, for example when the window is not viewable or another client has
    // the pointer.
    if (pointerGrabWindow) return false;
    int result = XGrabPointer(toolkitDisplay, xWindow, False,
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              passPressesOn ? GrabModeSync : GrabModeAsync, GrabModeAsync, None,
                              cursor, CurrentTime);
    if (result != GrabSuccess) return false;
    pointerGrabWindow = this;
    grabPassesPressesOn = passPressesOn;
    // Until the next press or release.
    if (passPressesOn) XAllowEvents(toolkitDisplay, SyncPointer, CurrentTime);
    return true;
  }
  if (pointerGrabWindow != this) return false;
  XUngrabPointer(toolkitDisplay, CurrentTime);
  pointerGrabWindow = nullptr;
  return true;
}

bool TXWindow::isPressOutside(const XEvent* event) const {
  // The wheel arrives as buttons 4 and 5 and never counts as a press outside.
  if (event->type != ButtonPress || event->xbutton.button < Button1 ||
      event->xbutton.button > Button3)
    return false;
  // The grab is made with owner_events False, so under it coordinates are relative to this window
  // wherever the pointer is. With a width of 200, x = 199 is inside and x = 200 outside.
  int x = event->xbutton.x, y = event->xbutton.y;
  return x < 0 || x >= width || y < 0 || y >= height;
}

void TXWindow::resumeFrozenPointer(const XEvent* event) {
  if (pointerGrabWindow != this || !grabPassesPressesOn ||
      (event->type != ButtonPress && event->type != ButtonRelease))
    return;
  // An inside press, a release, or a press the handler keeps for itself only thaws the pointer
  // until the next button event, and the grab goes on. Without a handler every outside press is
  // passed on.
  if (!isPressOutside(event) || (eventHandler && !eventHandler->passPressOn(this, event))) {
    XAllowEvents(toolkitDisplay, SyncPointer, CurrentTime);
    return;
  }
  // The server ends the grab and delivers the press again as if there had
  // been none: to the window below, of any client, the window manager's
  // frame included. An ungrab now would end the grab that press starts.
  XAllowEvents(toolkitDisplay, ReplayPointer, CurrentTime);
  pointerGrabWindow = nullptr;
}

bool TXWindow::grabKeyboard(bool grab) {
  if (grab) {
    if (keyboardGrabWindow) return false;
    // With owner_events True, keys meant for other windows of this program are still reported to
    // those; the rest come to this window.
    int result = XGrabKeyboard(toolkitDisplay, xWindow, True, GrabModeAsync, GrabModeAsync,
                               CurrentTime);
    if (result != GrabSuccess) return false;
    keyboardGrabWindow = this;
    return true;
  }
  if (keyboardGrabWindow != this) return false;
  XUngrabKeyboard(toolkitDisplay, CurrentTime);
  keyboardGrabWindow = nullptr;
  return true;
}

bool TXWindow::grabInput(bool grab, Cursor cursor, bool passPressesOn) {
  // The keyboard is tried only once the pointer is held, and a refused keyboard leaves the pointer
  // grabbed although the result is false; TXWRoot builds on that with its retries. A release lets
  // go of both, whichever of them was held.
  if (grabPointer(grab, cursor, passPressesOn) || !grab) return grabKeyboard(grab);
  return false;
}

void TXWindow::setInputFocus(Time time) {
  if (!mapped) return;
  // The server answers with an error when the window is not viewable, which mapped cannot rule
  // out: an ancestor may be unmapped, or the window may have just gone.
  XErrorCatcher catcher(true);
  XSetInputFocus(toolkitDisplay, xWindow, RevertToParent, time);
}

void TXWindow::raiseAndActivate() {
  XRaiseWindow(toolkitDisplay, xWindow);
  sendWmClientMessage(xWindow, atomNetActiveWindow(), 1, 0, 0, 0, 0);
}

Window getActiveWindow() {
  WindowProperty p(DefaultRootWindow(toolkitDisplay), atomNetActiveWindow(), XA_WINDOW, false);
  // Zero stands for no known active window, as under a window manager that does not keep this
  // property.
  if (!p.valid || p.format != 32 || p.items < 1 || !p.data) return 0;
  return reinterpret_cast<unsigned long*>(p.data)[0];
}

void TXWindow::handleXEvent(XEvent* event, TXWindow* modalWindow) {
  // Before anything that could wait: a frozen pointer is frozen for every
  // client.
  resumeFrozenPointer(event);
  // The modal window itself is never blocked, and neither is any window while modalWindow is null.
  bool blockedByModal = modalWindow && modalWindow != this;
  switch (event->type) {
  case KeyPress:
  case KeyRelease:
    // While a window of this program holds the keyboard, modality is not applied, so a popup
    // opened over a modal dialog still gets its keys. Pointer input below follows the same rule
    // with its own grab.
    if (!keyboardGrabWindow && blockedByModal) return;
    break;
  case MotionNotify:
    // Plain motion passes even under a modal window; a drag is treated like the buttons.
    if (!buttonHeld(event)) break;
    // fall through
  case ButtonPress:
  case ButtonRelease:
    // Comes before the modal test, so that a press on a blocked window still closes open popups.
    // The press is used up by that and reaches no handler.
    if (event->type == ButtonPress && tx::TXWRoot::instance()->pressOutside(this)) return;
    if (!pointerGrabWindow && blockedByModal) return;
    break;
  case FocusIn:
    focused = true;
    break;
  case FocusOut:
    focused = false;
    break;
  case MapNotify:
    // Events about child windows can arrive here too, and must not change the state of this one.
    if (event->xmap.window == xWindow) mapped = true;
    break;
  case UnmapNotify:
    if (event->xunmap.window == xWindow) mapped = false;
    break;
  case ConfigureNotify:
    if (event->xconfigure.window == xWindow) {
      // Keeps only the newest of the queued configurations: widths of 300, 320 and 350 waiting
      // together lead to one resizeNotify, with 350. The handler below also gets that last event.
      while (XCheckTypedWindowEvent(toolkitDisplay, xWindow, ConfigureNotify, event)) {}
      configureNotify();
      // A mere move ends at configureNotify; a size this object already knows, such as one set by
      // resize(), is not announced again.
      if (event->xconfigure.width != width || event->xconfigure.height != height) {
        width = event->xconfigure.width;
        height = event->xconfigure.height;
        resizeNotify();
      }
    }
    break;
  case PropertyNotify:
    drainIncr(&event->xproperty);
    break;
  case SelectionClear:
    ownedSelections.erase(event->xselectionclear.selection);
    break;
  case SelectionRequest:
    handleSelectionRequest(&event->xselectionrequest);
    break;
  case SelectionNotify:
    handleSelectionNotify(&event->xselection);
    break;
  case ClientMessage:
    if (event->xclient.message_type == atomWmProtocols() && event->xclient.format == 32) {
      Atom protocol = event->xclient.data.l[0];
      if (protocol == atomWmDeleteWindow()) {
        if (!pointerGrabWindow && blockedByModal) return;
        if (deleteWindowCallback) {
          // The callback could delete this window, so the method returns without touching a member
          // or calling the handler.
          deleteWindowCallback->deleteWindow(this);
          return;
        }
      } else if (protocol == atomWmTakeFocus()) {
        // The second long of the message is its timestamp, which ICCCM wants used when the focus
        // is set.
        if (mapped) takeFocus(event->xclient.data.l[1]);
      }
    }
    break;
  }
  if (eventHandler) eventHandler->handleEvent(this, event);
}

bool TXWindow::waitForWindowEvent(int eventType, int timeoutMs, XEvent* event) {
  // The deadline is fixed once, so waking up for other events does not lengthen the wait. Events
  // of other types or windows stay in the queue for the normal dispatch.
  int64_t deadline = plat::monotonicTime() + static_cast<int64_t>(timeoutMs) * plat::ticksPerMs;
  for (;;) {
    if (XCheckTypedWindowEvent(toolkitDisplay, xWindow, eventType, event)) return true;
    if (displayLost()) return false;
    int64_t left = deadline - plat::monotonicTime();
    if (left <= 0) return false;
    // Rounded up: a single tick left gives 1 ms, where rounding down would give 0 and turn the
    // loop into a busy one.
    int64_t ms = (left + plat::ticksPerMs - 1) / plat::ticksPerMs;
    waitForXInput(ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
  }
}

void TXWindow::drawBevel(GC gc, int x, int y, int w, int h, int b, unsigned long fill,
                         unsigned long topLeft, unsigned long bottomRight, bool round) {
  Display* d = toolkitDisplay;
  if (round) {
    XGCValues values;
    values.line_width = b;
    XChangeGC(d, gc, GCLineWidth, &values);
    // Arcs are drawn centred on their path, so the thick line needs a smaller box: w = 20 and b =
    // 2 give 19. Angles count in 64ths of a degree; the two halves meet at 45 and 225 degrees.
    int bw = w - b / 2, bh = h - b / 2;
    XSetForeground(d, gc, fill);
    XFillArc(d, xWindow, gc, x, y, bw, bh, 0, 360 * 64);
    XSetForeground(d, gc, topLeft);
    XDrawArc(d, xWindow, gc, x, y, bw, bh, 45 * 64, 180 * 64);
    XSetForeground(d, gc, bottomRight);
    XDrawArc(d, xWindow, gc, x, y, bw, bh, 225 * 64, 180 * 64);
    return;
  }
  XSetForeground(d, gc, fill);
  // Xlib takes sizes as unsigned, so a negative one would become huge; a bevel that leaves no
  // inside draws no fill.
  if (w - 2 * b > 0 && h - 2 * b > 0) XFillRectangle(d, xWindow, gc, x + b, y + b, w - 2 * b, h - 2 * b);
  XSetForeground(d, gc, topLeft);
  XFillRectangle(d, xWindow, gc, x, y, w, b);
  XFillRectangle(d, xWindow, gc, x, y, b, h);
  XSetForeground(d, gc, bottomRight);
  // Each step moves in by a pixel, which cuts the two shared corners diagonally. For a 10x10 box
  // at 0,0 with b = 2, the bottom rows are y = 9 from x = 0 and y = 8 from x = 1, so the pixel at
  // 0,8 keeps the top-left colour.
  for (int i = 0; i < b; i++) {
    if (w - i > 0) XFillRectangle(d, xWindow, gc, x + i, y + h - 1 - i, w - i, 1);
    if (h - 1 - i > 0) XFillRectangle(d, xWindow, gc, x + w - 1 - i, y + 1 + i, 1, h - 1 - i);
  }
}

// Selections

void TXWindow::ownSelection(Atom selection, Time time) {
  XSetSelectionOwner(toolkitDisplay, selection, xWindow, time);
  // The server ignores a request with too old a time without an error, so only asking back shows
  // whether the selection is ours.
  if (XGetSelectionOwner(toolkitDisplay, selection) == xWindow)
    ownedSelections[selection] = time;
}

void TXWindow::setClipboardText(const char* text) {
  bool same = (!text && clipboardText.isNull()) ||
              (text && !clipboardText.isNull() && strcmp(text, clipboardText) == 0);
  if (!same) plat::wipeAndReplace(clipboardText, plat::strDup(text));
  // Taken even when the text is unchanged, since another client may have become owner meanwhile. A
  // real server time is needed because it is also the answer to a TIMESTAMP request.
  ownSelection(atomClipboard(), getServerTime());
}

plat::String TXWindow::getClipboardText() {
  if (ownedSelections.count(atomClipboard())) return plat::String(clipboardText);
  // Plain STRING is the second try, for owners that refuse UTF-8 or do not answer. An owner in
  // another process that stays silent costs 2 x 1000 ms.
  if (!convertSelection(atomClipboard(), atomUtf8String(), 1000) || clipboardText.isNull())
    convertSelection(atomClipboard(), XA_STRING, 1000);
  // Handed over, not kept, and the connection's queue overwritten: it may be
  // a password pasted into a hidden edit. The session's own clipboard reads
  // stay one round trip each.
  scrubReceiveQueue(xWindow);
  return std::move(clipboardText);
}

bool TXWindow::convertSelection(Atom selection, Atom target, int timeoutMs) {
  // Cleared first, so that a timeout leaves no text rather than the previous one. True only says
  // that an answer came; a refusal is an answer too, and the caller has to look at the text.
  plat::wipeAndReplace(clipboardText, plat::String());
  // The owner may be another window of this process, which cannot answer
  // while this thread waits: it is served here first.
  TXWindow* ownOwner = nullptr;
  auto owner = windowMap.find(XGetSelectionOwner(toolkitDisplay, selection));
  if (owner != windowMap.end() && owner->second != this) ownOwner = owner->second;

  XConvertSelection(toolkitDisplay, selection, target, atomSelectionString(), xWindow,
                    CurrentTime);
  XEvent event;
  // Handling the request sends the SelectionNotify that the next wait picks up.
  if (ownOwner && ownOwner->waitForWindowEvent(SelectionRequest, timeoutMs, &event))
    ownOwner->handleXEvent(&event, nullptr);
  if (waitForWindowEvent(SelectionNotify, timeoutMs, &event)) {
    handleSelectionNotify(&event.xselection);
    return true;
  }
  vlog.debug("timed out waiting for %s %s for 0x%lx", atomName(selection), atomName(target),
             xWindow);
  return false;
}

void TXWindow::handleSelectionNotify(XSelectionEvent* event) {
  if (event->type == SelectionNotify && event->property != None) {
    // An answer on another property leaves a text in parts draining.
    if (event->property == incrProperty) incrProperty = None;
    WindowProperty p(xWindow, event->property, AnyPropertyType, true, selectionLimit);
    if (p.valid && p.type == atomIncr()) {
      // Chunks are drained, never taken: a part is no text.
      vlog.info("Ignoring large selection sent in parts");
      incrProperty = event->property;
    } else if (p.tooLarge) {
      vlog.info("Ignoring selection larger than %lu bytes",
                static_cast<unsigned long>(selectionLimit));
    } else if (p.valid) {
      selectionNotify(event, p.type, p.format, static_cast<int>(p.items), p.data);
      return;
    }
  }
  // Refused, sent in parts, too large or unreadable: all of these end as type None, which makes
  // selectionNotify clear the text.
  selectionNotify(event, None, 0, 0, nullptr);
}

void TXWindow::drainIncr(XPropertyEvent* event) {
  // Only a new value on the awaited property is a part. These events arrive because the
  // constructor selects PropertyChangeMask.
  if (incrProperty == None || event->atom != incrProperty || event->state != PropertyNewValue)
    return;
  WindowProperty p(xWindow, incrProperty, AnyPropertyType, true, selectionLimit);
  // A part without items is the INCR end mark; until then each part is read and dropped.
  if (p.valid && p.items == 0) incrProperty = None;
}

void TXWindow::selectionNotify(XSelectionEvent*, Atom type, int, int, unsigned char* data) {
  const char* text = reinterpret_cast<const char*>(data);
  if (type == XA_STRING && text) {
    plat::wipeAndReplace(clipboardText, plat::latin1ToUtf8(text));
  } else if (type == atomUtf8String() && text) {
    if (clipboardText.isNull() || strcmp(clipboardText, text) != 0)
      plat::wipeAndReplace(clipboardText, plat::strDup(text));
  } else {
    plat::wipeAndReplace(clipboardText, plat::String());
  }
}

bool TXWindow::selectionRequest(Window requestor, Atom, Atom property, Atom target) {
  if (clipboardText.isNull()) return false;
  writeSelectionProperty(requestor, property, target,
                         static_cast<int>(plat::strLen(clipboardText)), clipboardText);
  return true;
}

void TXWindow::writeSelectionProperty(Window requestor, Atom property, Atom target, int length,
                                      const char* text) {
  if (target == XA_STRING) {
    plat::MBuf<unsigned char> latin1;
    // The text is held as UTF-8, so the length changes with the conversion: an e with an acute
    // accent takes two bytes there and one in Latin-1.
    plat::utf8ToLatin1(length, text, latin1);
    XChangeProperty(toolkitDisplay, requestor, property, XA_STRING, 8, PropModeReplace,
                    latin1.data(), latin1.length());
  } else if (target == atomUtf8String()) {
    XChangeProperty(toolkitDisplay, requestor, property, atomUtf8String(), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), length);
  }
}

void TXWindow::handleSelectionRequest(XSelectionRequestEvent* request) {
  XEvent reply;
  memset(&reply, 0, sizeof(reply));
  XSelectionEvent& ev = reply.xselection;
  ev.type = SelectionNotify;
  ev.display = request->display;
  ev.requestor = request->requestor;
  ev.selection = request->selection;
  ev.target = request->target;
  // Old clients may name no property; ICCCM then has the answer stored under the target's name.
  ev.property = request->property != None ? request->property : request->target;
  ev.time = request->time;

  auto owned = ownedSelections.find(request->selection);
  if (owned == ownedSelections.end()) {
    // A property of None is the refusal. A reply goes out in every case, as the requestor would
    // otherwise wait for its timeout.
    ev.property = None;
  } else if (request->target == atomTargets()) {
    Atom targets[3] = {atomTimestamp(), atomUtf8String(), XA_STRING};
    XChangeProperty(toolkitDisplay, request->requestor, ev.property, XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(targets), 3);
  } else if (request->target == atomTimestamp()) {
    unsigned long time = owned->second;
    XChangeProperty(toolkitDisplay, request->requestor, ev.property, XA_INTEGER, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&time), 1);
  } else if (request->target == atomUtf8String() || request->target == XA_STRING) {
    if (!selectionRequest(request->requestor, request->selection, ev.property, request->target))
      ev.property = None;
  } else {
    ev.property = None;
  }
  XSendEvent(toolkitDisplay, request->requestor, False, 0, &reply);
}

void storeCutBuffer(int length, const char* text) {
  plat::MBuf<unsigned char> latin1;
  plat::utf8ToLatin1(length, text, latin1);
  XStoreBytes(toolkitDisplay, reinterpret_cast<const char*>(latin1.data()), latin1.length());
}

// Window-manager requests

void TXWindow::setNetWmState(bool add, Atom first, Atom second) {
  // Only a mapped window is under a window manager that acts on this message. The two atoms let a
  // pair of states change together.
  if (!mapped) return;
  sendWmClientMessage(xWindow, atomNetWmState(), add ? 1 : 0, first, second, 0, 0);
}

void TXWindow::removeDecorations() {
  unsigned long hints[5] = {3, 1, 0, 0, 0};
  XChangeProperty(toolkitDisplay, xWindow, atomMotifWmHints(), atomMotifWmHints(), 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

bool TXWindow::queryHidden(bool* hidden) {
  {
    WindowProperty p(xWindow, atomNetWmState(), XA_ATOM, false);
    if (p.valid && p.format == 32 && p.data) {
      const unsigned long* atoms = reinterpret_cast<const unsigned long*>(p.data);
      *hidden = std::find(atoms, atoms + p.items, atomNetWmStateHidden()) != atoms + p.items;
      return true;
    }
  }
  // Without a usable _NET_WM_STATE the older WM_STATE decides, where iconic and withdrawn both
  // count as hidden. If that is missing too, the result is false and *hidden stays untouched.
  uint32_t state;
  if (!getCardinalProperty(xWindow, atomWmState(), atomWmState(), &state)) return false;
  *hidden = state != NormalState;
  return true;
}
