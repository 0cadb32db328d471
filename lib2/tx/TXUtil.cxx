/*
 * Owns the program's one X connection and the shared drawing resources that go with it, and
 * spreads incoming events to windows and registered handlers. openDisplay has to come first, since
 * nearly everything else uses toolkitDisplay. The main loop then alternates handleXEvents, which
 * empties the queue, with a wait for input. When the connection breaks, the display is made inert
 * and a flag is set, which event handling checks before it goes on. The rest are helpers for
 * atoms, colours, properties, messages and the catching of X errors.
 */
#include "lib2/tx/TXUtil.h"

#include "lib1/os/AppLoop.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/FdReady.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/String.h"
#include "lib1/plat/Time.h"
#include "lib2/tx/TXWindow.h"
#include "lib2/wvw/Colour.h"

#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/ioctl.h>

// Null until openDisplay has connected; displayNumber and openDisplay itself test for that.
Display* toolkitDisplay = nullptr;
Colormap toolkitColormap = 0;
GC toolkitGC = nullptr;
XFontStruct* toolkitFont = nullptr;
unsigned long fgPixel, bgPixel, lightPixel, darkPixel, troughPixel, whitePixel;
// Finds the object for the window id in an event. An id without an entry gives a null window.
std::map<Window, TXWindow*> windowMap;
// The last entry is the modal window in force, and it is passed along with each event.
std::vector<TXWindow*> modalWindows;
Time cutBufferTime = 0;

namespace {

  plat::LogWriter vlog("TXUtil");

  plat::BoolParameter owncmap("owncmap",
    "Use a private colormap rather than the default one, to prevent other applications of "
    "being starved of colors.", false, true);
  plat::BoolParameter xsync("xsync", "Enable X synchronization for debugging", false, true);

  bool appFocus = false;
  // Set once by ioErrorExit and not cleared again.
  bool lost = false;

  // Xlib goes on to the exit handler after this one returns, so the real work is done in
  // ioErrorExit.
  int ioErrorHandler(Display* display) {
    vlog.error("Lost the connection to the X display %s", DisplayString(display));
    return 0;
  }

  // A broken display sends nothing, yet Xlib still writes every request into
  // its buffer and never empties it: a long run of calls (a window being
  // made during start-up, a damage of many rectangles) writes past the
  // buffer, and a property larger than the room left spins for good. From
  // then on requests go to a scratch buffer that holds the largest request
  // and is emptied after each one.
  xReq noRequest;
  char* volatile lostBuffer = nullptr;

  // last_req is moved to a dummy because Xlib may extend the last request in its buffer, and that
  // request has just been dropped.
  int emptyBuffer(Display* display) {
    display->bufptr = display->buffer;
    display->last_req = reinterpret_cast<char*>(&noRequest);
    return 0;
  }

  void makeInert(Display* display) {
    // Both calls count in units of 4 bytes, and the extended one gives 0 when the server has no
    // such requests. A maximum of 65535 units makes 65535 * 4 + 4096 = 266236 bytes.
    long largest = (std::max)(XMaxRequestSize(display), XExtendedMaxRequestSize(display));
    size_t size = static_cast<size_t>(largest) * 4 + 4096;
    char* scratch = static_cast<char*>(malloc(size));
    // Without memory for the scratch buffer, Xlib keeps its own.
    if (!scratch) return;
    // Xlib frees the buffer it holds when the display is closed; its own
    // stays allocated (and reachable) for the calls in progress.
    lostBuffer = display->buffer;
    display->buffer = scratch;
    display->bufmax = scratch + size;
    emptyBuffer(display);
    // Xlib calls the after function at the end of its requests, which empties the scratch buffer
    // each time.
    XSetAfterFunction(display, emptyBuffer);
  }

  // Returning instead of exiting leaves the display marked broken, so that
  // the program can end as it ends on a signal. The loop is told at once:
  // work in progress (a server's backlog) stops before its next X call.
  void ioErrorExit(Display* display, void*) {
    // Done once: a second swap would overwrite lostBuffer and lose the only reference to Xlib's
    // first buffer.
    if (!lost) makeInert(display);
    lost = true;
    if (os::AppLoop::instance()) os::AppLoop::exit(1);
  }

  // The working copies of the dispatches in progress (nested dispatches
  // stack up); a handler removed meanwhile is nulled out in each.
  std::vector<TXEventHandler*> globalHandlers;
  std::vector<std::vector<TXEventHandler*>*> globalCopies;
  // Maps each handler to the events it wants from the root window; the masks are joined when they
  // are selected.
  std::map<TXEventHandler*, long> rootHandlers;
  std::vector<std::vector<TXEventHandler*>*> rootCopies;

  // One registration goes: the first entry of the handler in each copy.
  void forgetInCopies(std::vector<std::vector<TXEventHandler*>*>& copies, TXEventHandler* h) {
    for (auto* copy : copies) {
      auto it = std::find(copy->begin(), copy->end(), h);
      // Nulled rather than erased, because the dispatch walks the copy by index and an erased
      // entry would make it skip one.
      if (it != copy->end()) *it = nullptr;
    }
  }

  // Pops the working copy even when a handler throws.
  struct CopyScope {
    CopyScope(std::vector<std::vector<TXEventHandler*>*>& s, std::vector<TXEventHandler*>* c)
      : stack(s) { stack.push_back(c); }
    ~CopyScope() { stack.pop_back(); }
    std::vector<std::vector<TXEventHandler*>*>& stack;
  };

  // The order must match atomNames below, since one index serves both. AtomCount stays last, as it
  // gives the size of the arrays.
  enum AtomIndex {
    WmProtocols, WmDeleteWindow, WmTakeFocus, WmChangeState, WmState, Timestamp, Targets,
    SelectionString, Clipboard, Incr, Utf8String, NetWmName, NetWmIcon, NetWmIconName,
    NetWmPid, NetWmState, NetWmStateAbove, NetWmStateHidden, NetWmStateFullscreen,
    NetWmMoveResize, NetActiveWindow, NetCurrentDesktop, NetSupportingWmCheck, NetSupported,
    NetWorkarea, MotifWmHints, ReceiveScrub, AtomCount
  };

  const char* const atomNames[AtomCount] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_CHANGE_STATE", "WM_STATE",
    "TIMESTAMP", "TARGETS", "SELECTION_STRING", "CLIPBOARD", "INCR", "UTF8_STRING",
    "_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_ICON_NAME", "_NET_WM_PID", "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_MOVERESIZE", "_NET_ACTIVE_WINDOW", "_NET_CURRENT_DESKTOP",
    "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
    "_ZOR_RECEIVE_SCRUB",
  };

  Atom atomCache[AtomCount];

  Atom cachedAtom(AtomIndex i) {
    // Zero is no valid atom, so it marks an entry not asked for yet. Each name costs one round
    // trip to the server, on first use.
    if (!atomCache[i]) atomCache[i] = XInternAtom(toolkitDisplay, atomNames[i], False);
    return atomCache[i];
  }

  // Stores the time of every change of CUT_BUFFER0.
  class CutBufferEventHandler : public TXEventHandler {
  public:
    void handleEvent(TXWindow*, XEvent* event) override {
      if (event->type == PropertyNotify && event->xproperty.atom == XA_CUT_BUFFER0)
        cutBufferTime = event->xproperty.time;
    }
  };

  CutBufferEventHandler cutBufferWatcher;

  Window rootWindow() { return DefaultRootWindow(toolkitDisplay); }

  void logAt(int level, const char* format, ...) PLAT_PRINTF(2, 3);
  void logAt(int level, const char* format, ...) {
    if (!vlog.enabled(level)) return;
    va_list ap;
    va_start(ap, format);
    vlog.vwrite(level, format, ap);
    va_end(ap);
  }

}

// These accessors may have to ask the server, so the display must be open before the first call.
Atom atomWmProtocols() { return cachedAtom(WmProtocols); }
Atom atomWmDeleteWindow() { return cachedAtom(WmDeleteWindow); }
Atom atomWmTakeFocus() { return cachedAtom(WmTakeFocus); }
Atom atomWmChangeState() { return cachedAtom(WmChangeState); }
Atom atomWmState() { return cachedAtom(WmState); }
Atom atomTimestamp() { return cachedAtom(Timestamp); }
Atom atomTargets() { return cachedAtom(Targets); }
Atom atomSelectionString() { return cachedAtom(SelectionString); }
Atom atomClipboard() { return cachedAtom(Clipboard); }
Atom atomIncr() { return cachedAtom(Incr); }
Atom atomUtf8String() { return cachedAtom(Utf8String); }
Atom atomNetWmName() { return cachedAtom(NetWmName); }
Atom atomNetWmIcon() { return cachedAtom(NetWmIcon); }
Atom atomNetWmIconName() { return cachedAtom(NetWmIconName); }
Atom atomNetWmPid() { return cachedAtom(NetWmPid); }
Atom atomNetWmState() { return cachedAtom(NetWmState); }
Atom atomNetWmStateAbove() { return cachedAtom(NetWmStateAbove); }
Atom atomNetWmStateHidden() { return cachedAtom(NetWmStateHidden); }
Atom atomNetWmStateFullscreen() { return cachedAtom(NetWmStateFullscreen); }
Atom atomNetWmMoveResize() { return cachedAtom(NetWmMoveResize); }
Atom atomNetActiveWindow() { return cachedAtom(NetActiveWindow); }
Atom atomNetCurrentDesktop() { return cachedAtom(NetCurrentDesktop); }
Atom atomNetSupportingWmCheck() { return cachedAtom(NetSupportingWmCheck); }
Atom atomNetSupported() { return cachedAtom(NetSupported); }
Atom atomNetWorkarea() { return cachedAtom(NetWorkarea); }
Atom atomMotifWmHints() { return cachedAtom(MotifWmHints); }

// Remembers each answer, also the empty text for an atom the server does not know. Entries are not
// removed, so a name that was returned stays valid when others are added.
const char* atomName(Atom atom) {
  static std::map<Atom, plat::String> names;
  auto it = names.find(atom);
  if (it != names.end()) return it->second;
  char* name = XGetAtomName(toolkitDisplay, atom);
  plat::String copy = plat::strDup(name ? name : "");
  if (name) XFree(name);
  return names.emplace(atom, std::move(copy)).first->second;
}

// Does nothing when a display is already open. On failure it throws and leaves toolkitDisplay
// null, so it can be called again.
void openDisplay(const char* name) {
  if (toolkitDisplay) return;
  // The name goes through the environment, so the opening below uses it and so do programs started
  // later.
  if (name && *name) setenv("DISPLAY", name, 1);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    // One more attempt follows with this variable set; only when that fails too is the error
    // thrown.
    setenv("XAUTHLOCALHOSTNAME", "localhost", 1);
    display = XOpenDisplay(nullptr);
  }
  if (!display) {
    plat::Exception e;
    plat::formatTo256(e.message, "unable to open display \"%s\"", XDisplayName(nullptr));
    throw e;
  }
  // Set before the rest because rootWindow and allocColours work on the global.
  toolkitDisplay = display;
  XSetIOErrorHandler(ioErrorHandler);
  XSetIOErrorExitHandler(display, ioErrorExit, nullptr);
  if (xsync) XSynchronize(display, True);

  int screen = DefaultScreen(display);
  if (owncmap)
    toolkitColormap = XCreateColormap(display, rootWindow(), DefaultVisual(display, screen),
                                      AllocNone);
  else
    toolkitColormap = DefaultColormap(display, screen);

  // Six greys, as red, green and blue are equal. Their order must match the assignments after
  // allocColours.
  const unsigned short levels[6] = {0x0000, 0xBBBB, 0xEEEE, 0x5555, 0x8888, 0xFFFF};
  XColor colours[6];
  for (int i = 0; i < 6; i++) {
    colours[i].red = colours[i].green = colours[i].blue = levels[i];
    colours[i].flags = DoRed | DoGreen | DoBlue;
  }
  allocColours(colours, 6);
  fgPixel = colours[0].pixel;
  bgPixel = colours[1].pixel;
  lightPixel = colours[2].pixel;
  darkPixel = colours[3].pixel;
  troughPixel = colours[4].pixel;
  whitePixel = colours[5].pixel;

  toolkitGC = XCreateGC(display, rootWindow(), 0, nullptr);
  toolkitFont = XLoadQueryFont(display, "-*-helvetica-medium-r-*-*-12-*-*-*-*-*-*-*");
  if (!toolkitFont) toolkitFont = XLoadQueryFont(display, "fixed");
  if (!toolkitFont) {
    fputs("Failed to load any font\n", stderr);
    exit(1);
  }
  XSetForeground(display, toolkitGC, fgPixel);
  XSetBackground(display, toolkitGC, bgPixel);
  XSetFont(display, toolkitGC, toolkitFont->fid);

  // CUT_BUFFER0 is a property of the root window, so its changes arrive as root events.
  registerRootEventHandler(&cutBufferWatcher, true, PropertyChangeMask);
}

// Fills in the pixel of each colour and does not fail. Colours the server refuses, as it does when
// a colormap is full, get the nearest cell that can be shared. Allocated cells stay allocated, and
// nothing here hands them back later.
void allocColours(XColor* colours, int count) {
  std::vector<bool> failed(count);
  bool allDone = true;
  for (int i = 0; i < count; i++) {
    failed[i] = !XAllocColor(toolkitDisplay, toolkitColormap, &colours[i]);
    if (failed[i]) allDone = false;
  }
  if (allDone) return;

  int n = DefaultVisual(toolkitDisplay, DefaultScreen(toolkitDisplay))->map_entries;
  if (n <= 0) n = 0;
  std::vector<XColor> cells(n);
  for (int i = 0; i < n; i++) cells[i].pixel = i;
  if (n) XQueryColors(toolkitDisplay, toolkitColormap, cells.data(), n);

  // A cell counts as usable when allocating its colour gives that very
  // cell: it is read-only and can be shared.
  std::vector<bool> usable(n), used(n);
  // Each successful allocation takes a reference to a cell. It is kept while the search runs, so
  // the cell cannot change meanwhile, and given back at once when the server answered with another
  // cell.
  for (int i = n - 1; i >= 0; i--) {
    XColor c = cells[i];
    if (!XAllocColor(toolkitDisplay, toolkitColormap, &c)) continue;
    if (c.pixel == static_cast<unsigned long>(i))
      usable[i] = true;
    else
      XFreeColors(toolkitDisplay, toolkitColormap, &c.pixel, 1, 0);
  }

  for (int k = 0; k < count; k++) {
    if (!failed[k]) continue;
    int best = -1;
    int64_t bestDistance = 0;
    for (int i = 0; i < n; i++) {
      if (!usable[i]) continue;
      int64_t dr = (static_cast<int>(cells[i].red) - colours[k].red) / 2;
      int64_t dg = (static_cast<int>(cells[i].green) - colours[k].green) / 2;
      int64_t db = (static_cast<int>(cells[i].blue) - colours[k].blue) / 2;
      // Squared distance in RGB space. On a tie the lower cell number wins, because only a smaller
      // distance replaces the best.
      int64_t distance = dr * dr + dg * dg + db * db;
      if (best < 0 || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    // Without any usable cell the colour falls back to pixel 0.
    colours[k].pixel = best < 0 ? 0 : best;
    if (best >= 0) used[best] = true;
  }

  for (int i = 0; i < n; i++) {
    // The cells chosen above keep their reference; the others were held just for the search.
    if (usable[i] && !used[i]) {
      unsigned long pixel = i;
      XFreeColors(toolkitDisplay, toolkitColormap, &pixel, 1, 0);
    }
  }
}

unsigned long colourPixel(const wvw::Colour& colour) {
  XColor c;
  // Multiplying by 0x101 repeats the byte, so 0x80 becomes 0x8080 and 255 becomes 65535, the full
  // 16-bit range.
  c.red = static_cast<unsigned short>(colour.r * 0x101);
  c.green = static_cast<unsigned short>(colour.g * 0x101);
  c.blue = static_cast<unsigned short>(colour.b * 0x101);
  c.flags = DoRed | DoGreen | DoBlue;
  allocColours(&c, 1);
  return c.pixel;
}

// A handler added twice is called twice, and one removal takes back one registration. Changes are
// possible during a dispatch: a removed handler is nulled in the working copies, and a new one is
// first called for the next event.
void registerEventHandler(TXEventHandler* handler, bool add) {
  if (add) {
    globalHandlers.push_back(handler);
    return;
  }
  auto it = std::find(globalHandlers.begin(), globalHandlers.end(), handler);
  if (it != globalHandlers.end()) globalHandlers.erase(it);
  forgetInCopies(globalCopies, handler);
}

// Adding a handler that is already there replaces its mask.
void registerRootEventHandler(TXEventHandler* handler, bool add, long mask) {
  if (add) {
    rootHandlers[handler] = mask;
  } else {
    rootHandlers.erase(handler);
    forgetInCopies(rootCopies, handler);
  }
  long all = 0;
  for (auto& entry : rootHandlers) all |= entry.second;
  // XSelectInput replaces this client's earlier selection on the window, so the union of all masks
  // has to be sent each time, also after a removal.
  XSelectInput(toolkitDisplay, rootWindow(), all);
}

void addModalWindow(TXWindow* dialog) { modalWindows.push_back(dialog); }

bool appHasFocus() { return appFocus; }

namespace {

  TXWindow* lookupWindow(Window w) {
    auto it = windowMap.find(w);
    return it == windowMap.end() ? nullptr : it->second;
  }

}

bool displayLost() { return lost; }

// Handles events until none is left. Each goes to its own window first, then to the global
// handlers, and to the root handlers if it came from the root window.
void handleXEvents() {
  // The flag is tested on each round, as a handler may be the one that runs into the broken
  // connection.
  while (!lost && XPending(toolkitDisplay)) {
    // Read anew for each event, because handling the last one may have opened or closed a dialog.
    TXWindow* modal = modalWindows.empty() ? nullptr : modalWindows.back();
    XEvent event;
    XNextEvent(toolkitDisplay, &event);
    if (event.type == MappingNotify)
      XRefreshKeyboardMapping(&event.xmapping);
    // A grab moves no focus: the pair a popup's grab and ungrab send
    // between our own windows would otherwise leave a moment with no
    // focus at all, in which a window shown would not get it.
    else if ((event.type == FocusIn || event.type == FocusOut) &&
             event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab)
      appFocus = event.type == FocusIn;

    Window w = event.xany.window;
    if (TXWindow* window = lookupWindow(w)) window->handleXEvent(&event, modal);

    if (!globalHandlers.empty()) {
      // Handlers may register or remove others while they run, so the loop walks a copy rather
      // than the live list.
      std::vector<TXEventHandler*> copy(globalHandlers);
      CopyScope scope(globalCopies, &copy);
      // The window is looked up again for each handler, since the one before may have changed
      // windowMap.
      for (size_t i = 0; i < copy.size(); i++)
        if (copy[i]) copy[i]->handleEvent(lookupWindow(w), &event);
    }

    if (w == rootWindow() && !rootHandlers.empty()) {
      std::vector<TXEventHandler*> copy;
      for (auto& entry : rootHandlers) copy.push_back(entry.first);
      CopyScope scope(rootCopies, &copy);
      for (size_t i = 0; i < copy.size(); i++)
        if (copy[i]) copy[i]->handleEvent(nullptr, &event);
    }
  }
}

// Watches the socket only. Events that Xlib has already read into its queue do not end the wait,
// so handleXEvents should have emptied the queue before.
void waitForXInput(int timeoutMs) {
  plat::waitFdReady(ConnectionNumber(toolkitDisplay), false, timeoutMs);
}

// Appending nothing to a property leaves it as it was, yet the server reports a change, and that
// event carries the server's time.
Time getServerTime() {
  static TXWindow* timeWindow = nullptr;
  if (!timeWindow) timeWindow = new TXWindow(1, 1, nullptr, 0, true);  // kept until exit
  XChangeProperty(toolkitDisplay, timeWindow->xWindow, atomTimestamp(), XA_CARDINAL, 32,
                  PropModeAppend, nullptr, 0);
  // After XSync the server has handled the change, so its event is already queued and a check
  // without waiting is enough.
  XSync(toolkitDisplay, False);
  XEvent event;
  bool gotTime = XCheckTypedWindowEvent(toolkitDisplay, timeWindow->xWindow, PropertyNotify,
                                        &event);
  // On a lost display no event comes and the structure was not filled in, so a neutral time is
  // returned before the assertion.
  if (!gotTime && lost) return CurrentTime;
  PLAT_ASSERT(gotTime);
  return event.xproperty.time;
}

void sendClientMessage(Window destination, long eventMask, Window window, Atom type,
                       uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4) {
  XEvent event;
  // Clears the fields that are not set below, so that no leftover stack bytes are sent.
  memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.serial = 0;
  event.xclient.send_event = True;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  // The array holds longs, but format 32 sends only the low 32 bits of each.
  event.xclient.data.l[0] = v0;
  event.xclient.data.l[1] = v1;
  event.xclient.data.l[2] = v2;
  event.xclient.data.l[3] = v3;
  event.xclient.data.l[4] = v4;
  XSendEvent(toolkitDisplay, destination, False, eventMask, &event);
}

void sendWmClientMessage(Window window, Atom type, uint32_t v0, uint32_t v1, uint32_t v2,
                         uint32_t v3, uint32_t v4) {
  // Window managers listen on the root window with these masks, so the message goes there while
  // its window field names the window concerned.
  sendClientMessage(rootWindow(), SubstructureRedirectMask | SubstructureNotifyMask, window,
                    type, v0, v1, v2, v3, v4);
}

rfb::Point getPointerRootPosition() {
  Window root, child;
  int rootX, rootY, winX, winY;
  unsigned int mask;
  // The call reports false when the pointer is on another screen; -1,-1 stands for that.
  if (!XQueryPointer(toolkitDisplay, rootWindow(), &root, &child, &rootX, &rootY, &winX, &winY,
                     &mask))
    return rfb::Point(-1, -1);
  return rfb::Point(rootX, rootY);
}

// Three outcomes matter. valid is set when the property was read whole, tooLarge when it exceeds
// maxBytes, and neither when there was no reply or the type differs from the wanted one. A missing
// property has type None: it is valid with null data if no type was asked for, and not valid
// otherwise. A limit of 1000 bytes requests 1000 / 4 + 1 = 251 longs.
WindowProperty::WindowProperty(Window window, Atom property, Atom wanted, bool deleteIt,
                               size_t maxBytes)
  : data(nullptr), type(None), format(0), items(0), valid(false), tooLarge(false) {
  xcb_connection_t* connection = XGetXCBConnection(toolkitDisplay);
  // One long past the limit tells a property that fits from a larger one.
  uint32_t longs = static_cast<uint32_t>(std::min<size_t>(maxBytes / 4 + 1, UINT32_MAX));
  // Unchecked: an error goes to Xlib's handler, as one of Xlib's own would.
  xcb_get_property_cookie_t cookie = xcb_get_property_unchecked(
    connection, deleteIt, static_cast<xcb_window_t>(window), static_cast<xcb_atom_t>(property),
    static_cast<xcb_atom_t>(wanted), 0, longs);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (!reply) return;
  type = reply->type;
  format = reply->format;
  size_t length = static_cast<size_t>(xcb_get_property_value_length(reply));
  const unsigned char* value = static_cast<const unsigned char*>(xcb_get_property_value(reply));
  if (wanted != None && type != wanted) {
    // Another type: nothing was read or deleted.
  } else if (reply->bytes_after > 0 || length > maxBytes) {
    tooLarge = true;
    // The server deletes a property by itself only when the read reached its end, so a longer one
    // needs a request of its own.
    if (deleteIt) xcb_delete_property(connection, static_cast<xcb_window_t>(window),
                                      static_cast<xcb_atom_t>(property));
  } else {
    valid = true;
    if (type != None) {
      items = reply->value_len;
      // Format 32 items arrive as 4 bytes each but are handed out as unsigned longs, the way Xlib
      // does it: with 8-byte longs, three items grow from 12 to 24 bytes.
      if (format == 32) {
        buffer.resize(items * sizeof(unsigned long) + 1);
        for (unsigned long i = 0; i < items; i++) {
          uint32_t item;
          memcpy(&item, value + 4 * i, 4);
          unsigned long widened = item;
          memcpy(buffer.data() + i * sizeof widened, &widened, sizeof widened);
        }
      } else {
        // The extra byte keeps data non-null for an empty property and ends text with a zero.
        buffer.resize(length + 1);
        memcpy(buffer.data(), value, length);
      }
      data = buffer.data();
    }
  }
  // Overwrites the reply before it is freed, so that the contents do not linger in the heap. The
  // length field counts units of 4 bytes beyond the fixed header, padding included.
  plat::wipe(reply, sizeof *reply + static_cast<size_t>(reply->length) * 4);
  free(reply);
}

WindowProperty::~WindowProperty() {
  if (!buffer.empty()) plat::wipe(buffer.data(), buffer.size());
}

// Overwrites what earlier replies left in xcb's receive queue. It stores zeros in a property of
// the window and reads them back, deleting the property in the same request.
void scrubReceiveQueue(Window window) {
  // Larger than the queue, which is 4 KiB.
  static const std::vector<unsigned char> zeros(16384);
  xcb_connection_t* connection = XGetXCBConnection(toolkitDisplay);
  xcb_atom_t property = static_cast<xcb_atom_t>(cachedAtom(ReceiveScrub));
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window),
                      property, XCB_ATOM_STRING, 8, static_cast<uint32_t>(zeros.size()),
                      zeros.data());
  xcb_get_property_cookie_t cookie =
    xcb_get_property_unchecked(connection, 1, static_cast<xcb_window_t>(window), property,
                               XCB_GET_PROPERTY_TYPE_ANY, 0,
                               static_cast<uint32_t>(zeros.size() / 4));
  xcb_flush(connection);
  // The server may send a reply's header and its data apart, and xcb reads
  // what follows a header straight into the reply: it reads on only once the
  // whole reply is there, so that its first read fills the queue.
  int fd = xcb_get_file_descriptor(connection);
  // Gives up waiting after two seconds, so a slow or broken connection cannot hold the program
  // here.
  int64_t deadline = plat::monotonicTime() + 2000 * plat::ticksPerMs;
  int pending = 0;
  // FIONREAD tells how many bytes can be read from the socket. The wait ends when the fixed header
  // and all 16384 zeros are there, or when the query fails.
  while (ioctl(fd, FIONREAD, &pending) == 0 &&
         static_cast<size_t>(pending) < sizeof(xcb_get_property_reply_t) + zeros.size() &&
         plat::monotonicTime() < deadline)
    poll(nullptr, 0, 1);
  // Only the reading matters, so the reply is dropped unseen; free accepts the null of a failed
  // read.
  free(xcb_get_property_reply(connection, cookie, nullptr));
}

// Reads the first item of a 32-bit property. When it returns false, out is left untouched.
bool getCardinalProperty(Window window, Atom property, Atom type, uint32_t* out) {
  WindowProperty p(window, property, type, false);
  if (!p.valid || p.format != 32 || p.items < 1 || !p.data) return false;
  *out = static_cast<uint32_t>(reinterpret_cast<unsigned long*>(p.data)[0]);
  return true;
}

namespace {
  XErrorCatcher* currentCatcher = nullptr;
}

// Catchers may nest: each remembers the one before it and the handler it replaced, and the
// innermost receives the errors.
XErrorCatcher::XErrorCatcher(bool syncOnExit_, int level_)
  : syncOnExit(syncOnExit_), level(level_), error(0) {
  errorText[0] = 0;
  // Errors arrive late, so the queue is flushed first: those of earlier requests then still go to
  // the previous handler.
  XSync(toolkitDisplay, False);
  outer = currentCatcher;
  currentCatcher = this;
  previousHandler = XSetErrorHandler(handler);
}

XErrorCatcher::~XErrorCatcher() {
  // Without this sync, errors of requests still under way go to the previous handler. A caller
  // that passes false therefore syncs before it reads error, as createSharedImage does.
  if (syncOnExit) XSync(toolkitDisplay, False);
  // Catchers have to end in the reverse order of their making, or the chain would be restored
  // wrongly.
  PLAT_ASSERT(currentCatcher == this);
  currentCatcher = outer;
  XSetErrorHandler(previousHandler);
}

// Static because Xlib takes a plain function, hence the global pointer to the current catcher. A
// later error overwrites an earlier one, so error and errorText describe the last.
int XErrorCatcher::handler(Display* display, XErrorEvent* event) {
  XErrorCatcher* c = currentCatcher;
  if (!c) return 0;
  c->error = event->error_code;
  XGetErrorText(display, event->error_code, c->errorText, sizeof(c->errorText));
  c->errorText[sizeof(c->errorText) - 1] = 0;
  logAt(c->level, "Caught X error %d: %s", c->error, c->errorText);
  return 0;
}

// The conversion stops at the dot before the screen number: "host:10.0" gives 10. Without an open
// display the result is -1.
int displayNumber() {
  if (!toolkitDisplay) return -1;
  const char* name = DisplayString(toolkitDisplay);
  const char* colon = strchr(name, ':');
  return atoi(colon ? colon + 1 : name);
}

// Searches depth first, testing the start window before its children, and returns 0 when no name
// matches exactly.
Window findWindowByName(Window start, const char* name) {
  char* windowName = nullptr;
  if (XFetchName(toolkitDisplay, start, &windowName) && windowName) {
    bool same = strcmp(windowName, name) == 0;
    XFree(windowName);
    if (same) return start;
  }
  Window root, parentWindow, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(toolkitDisplay, start, &root, &parentWindow, &children, &count)) return 0;
  Window found = 0;
  // Stops at the first match but still reaches the XFree below, as the list of children belongs to
  // the caller of XQueryTree.
  for (unsigned int i = 0; i < count && !found; i++) found = findWindowByName(children[i], name);
  if (children) XFree(children);
  return found;
}
