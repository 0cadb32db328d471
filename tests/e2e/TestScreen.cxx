/*
 * Acts as one more X client on the display: it finds windows, reads their pixels and properties,
 * synthesises input through XTest, and both offers and reads selections. Its own unmapped window
 * holds the selections and receives the events that belong to them. A text set by own or
 * ownInParts is handed out only while serve runs, so a test must keep calling serve while another
 * program pastes. Parts follow the INCR protocol, where each deletion of the property by the
 * requestor draws the next part. All methods share one connection and its event queue.
 */
#include "tests/e2e/TestScreen.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace e2e {

  namespace {

    std::vector<Window> childrenOf(Display* d, Window w) {
      Window root, parent, *children = nullptr;
      unsigned int n = 0;
      std::vector<Window> out;
      if (!XQueryTree(d, w, &root, &parent, &children, &n)) return out;
      // Without children the list is null and n is 0, which makes an empty range.
      out.assign(children, children + n);
      if (children) XFree(children);
      return out;
    }

    bool viewable(Display* d, Window w, XWindowAttributes* attr) {
      // IsViewable also requires that all ancestors are mapped, so a mapped child of a hidden
      // window does not count.
      return XGetWindowAttributes(d, w, attr) && attr->map_state == IsViewable;
    }

    // A window that went away while the test looked at it is no error.
    int ignoreErrors(Display*, XErrorEvent*) { return 0; }

    // One 8-bit channel of a true-colour pixel.
    uint8_t channel(unsigned long pixel, unsigned long mask) {
      // A zero mask has no set bit at which the loop below could stop.
      if (!mask) return 0;
      int shift = 0;
      while (!(mask >> shift & 1)) shift++;
      unsigned long max = mask >> shift;
      // Scales the channel to 0..255. With mask 0xf800 the shift is 11 and max is 31, so a channel
      // value of 31 gives 255 and 16 gives 131.
      return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
    }

  }

  TestScreen::TestScreen(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (!display_) throw std::runtime_error("cannot open display " + display);
    // The handler holds for the whole process, not just this connection. Xlib's default one would
    // end the test program on the first error.
    XSetErrorHandler(ignoreErrors);
    own_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    // serverTime waits for a property event on this window and would block forever without this
    // mask.
    XSelectInput(display_, own_, PropertyChangeMask);
    // Without a window manager the focus would follow the pointer.
    XSetInputFocus(display_, None, RevertToNone, CurrentTime);
    XSync(display_, False);
  }

  TestScreen::~TestScreen() {
    XDestroyWindow(display_, own_);
    XCloseDisplay(display_);
  }

  Atom TestScreen::atom(const char* name) { return XInternAtom(display_, name, False); }

  // Searches level by level below each top-level window whose title begins with name. The last
  // window of the wanted size wins, so an inner window that fills its parent is returned rather
  // than the parent. A window that is not viewable is skipped with everything below it.
  Window TestScreen::findDesktopWindow(const std::string& name, int width, int height) {
    Window found = None;
    for (Window top : childrenOf(display_, DefaultRootWindow(display_))) {
      char* title = nullptr;
      if (!XFetchName(display_, top, &title) || !title) continue;
      bool named = std::string(title).compare(0, name.size(), name) == 0;
      XFree(title);
      if (!named) continue;
      std::vector<Window> level{top};
      while (!level.empty()) {
        std::vector<Window> next;
        for (Window w : level) {
          XWindowAttributes attr;
          if (!viewable(display_, w, &attr)) continue;
          if (attr.width == width && attr.height == height) found = w;
          for (Window c : childrenOf(display_, w)) next.push_back(c);
        }
        level.swap(next);
      }
    }
    return found;
  }

  std::vector<Window> TestScreen::mappedTopLevels() {
    std::vector<Window> out;
    for (Window w : childrenOf(display_, DefaultRootWindow(display_))) {
      XWindowAttributes attr;
      // own_ is a child of the root as well, and is left out so that it never counts as a
      // program's window.
      if (w != own_ && viewable(display_, w, &attr)) out.push_back(w);
    }
    return out;
  }

  std::string TestScreen::title(Window w) {
    char* name = nullptr;
    // A window without a name and one that has gone both give an empty title.
    if (!XFetchName(display_, w, &name) || !name) return "";
    std::string out(name);
    XFree(name);
    return out;
  }

  // There is no break, so the last match of a pass is kept. XQueryTree lists children from bottom
  // to top, which makes it the topmost of several windows with the same title.
  Window TestScreen::topLevel(const std::string& wanted) {
    Window found = None;
    pollUntil([&] {
      for (Window w : mappedTopLevels())
        if (title(w) == wanted) found = w;
      return found != None;
    });
    return found;
  }

  Window TestScreen::newTopLevel(const std::vector<Window>& before) {
    Window found = None;
    pollUntil([&] {
      for (Window w : mappedTopLevels())
        if (std::find(before.begin(), before.end(), w) == before.end()) found = w;
      return found != None;
    });
    return found;
  }

  Window TestScreen::titledBelow(Window w, const std::string& prefix) {
    const std::string named = title(w);
    // The window itself counts, before its children. An untitled window does not match even an
    // empty prefix.
    if (!named.empty() && named.compare(0, prefix.size(), prefix) == 0) return w;
    Window found = None;
    for (Window child : childrenOf(display_, w))
      if ((found = titledBelow(child, prefix)) != None) break;
    return found;
  }

  std::vector<unsigned long> TestScreen::cardinals(Window w, const char* property) {
    Atom type;
    int format;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display_, w, atom(property), 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &items, &left, &data) == Success && data && format == 32) {
      // Xlib delivers items of format 32 as longs, 8 bytes each on 64-bit systems, so they must
      // not be read as 32-bit integers.
      const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
      out.assign(values, values + items);
    }
    // Outside the condition, because Xlib may allocate data even when the type or format is not
    // the one wanted.
    if (data) XFree(data);
    return out;
  }

  zortest::Image TestScreen::grab(Window w) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(display_, w, &attr)) return {};
    XImage* image = XGetImage(display_, w, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    // XGetImage fails for a window that is not viewable or reaches beyond the screen; the caller
    // then gets an empty image.
    if (!image) return {};
    zortest::Image out(attr.width, attr.height);
    for (int y = 0; y < attr.height; y++)
      for (int x = 0; x < attr.width; x++) {
        unsigned long p = XGetPixel(image, x, y);
        out.at(x, y) = {channel(p, attr.visual->red_mask), channel(p, attr.visual->green_mask),
                        channel(p, attr.visual->blue_mask), 255};
      }
    XDestroyImage(image);
    return out;
  }

  std::pair<int, int> TestScreen::toRoot(Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), x, y, &rx, &ry, &child);
    return {rx, ry};
  }

  void TestScreen::focus(Window w) {
    XSetInputFocus(display_, w, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  void TestScreen::moveTo(Window w, int x, int y) {
    // XTest takes positions on the screen: for a window at 100,50 the point 20,20 becomes 120,70.
    std::pair<int, int> p = toRoot(w, x, y);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), p.first, p.second, CurrentTime);
    XSync(display_, False);
  }

  void TestScreen::button(unsigned int number, bool down) {
    XTestFakeButtonEvent(display_, number, down, CurrentTime);
    XSync(display_, False);
  }

  void TestScreen::key(unsigned long keysym, bool down) {
    // Only the key is looked up, not its modifiers: "A" and "a" give the same code, so the caller
    // has to hold Shift, as type does.
    KeyCode code = XKeysymToKeycode(display_, keysym);
    if (!code) throw std::runtime_error("no key for the symbol");
    XTestFakeKeyEvent(display_, code, down, CurrentTime);
    XSync(display_, False);
  }

  void TestScreen::type(const std::string& text) {
    for (char c : text) {
      // Latin-1 key symbols equal their character codes, so each byte of the text is taken as one
      // character.
      KeySym sym = static_cast<unsigned char>(c);
      KeyCode code = XKeysymToKeycode(display_, sym);
      // Shift is needed when the key's unshifted symbol differs: for "A" (0x41) the key gives "a"
      // (0x61) without it. With no key at all, code is 0 and key throws.
      bool shift = code && XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
      if (shift) key(XK_Shift_L, true);
      key(sym, true);
      key(sym, false);
      if (shift) key(XK_Shift_L, false);
    }
  }

  Time TestScreen::serverTime() {
    // A property change is stamped with the server's time.
    XChangeProperty(display_, own_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    // Takes only a property event of this window from the queue, so selection requests stay there
    // for serve.
    XWindowEvent(display_, own_, PropertyChangeMask, &e);
    return e.xproperty.time;
  }

  void TestScreen::own(Atom selection, const std::string& text) {
    // Each ownership is later than the one before, so that owners that
    // compare times see the change.
    Time t = serverTime();
    // Time counts in milliseconds, so two calls can get the same stamp: with latest_ at 5000, a t
    // of 5000 waits until the server says 5001 or later.
    while (t <= latest_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      t = serverTime();
    }
    latest_ = t;
    XSetSelectionOwner(display_, selection, own_, t);
    // The server ignores a claim with an unsuitable time without reporting an error, so the owner
    // is read back.
    if (XGetSelectionOwner(display_, selection) != own_)
      throw std::runtime_error("selection not taken");
    texts_[selection] = text;
    times_[selection] = t;
    // Left in place, an earlier ownInParts would make serve send this text in parts too.
    chunks_.erase(selection);
  }

  void TestScreen::ownInParts(Atom selection, const std::string& text, size_t chunk) {
    // Comes first because own erases the chunk size set below.
    own(selection, text);
    chunks_[selection] = chunk;
  }

  bool TestScreen::owns(Atom selection) { return XGetSelectionOwner(display_, selection) == own_; }

  void TestScreen::sendPart(Transfer& t) {
    // A text of 10 bytes with chunk 4 goes out as 4, 4, 2 and then 0 bytes; the empty part tells
    // the requestor that the text is complete. A chunk of 0 would end the transfer at once.
    size_t n = std::min(t.chunk, t.text.size() - t.sent);
    XChangeProperty(display_, t.requestor, t.property, t.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.text.data() + t.sent),
                    static_cast<int>(n));
    XFlush(display_);
    t.sent += n;
    if (n == 0) {
      // The transfer stays listed until the requestor has deleted the empty part too;
      // transfersEnded_ already counts it when that part is written.
      t.endSent = true;
      transfersEnded_++;
    }
  }

  // Handles the events that are queued and returns without waiting for more. Events of other kinds
  // are taken off the queue and dropped.
  void TestScreen::serve() {
    Atom targets = atom("TARGETS"), timestamp = atom("TIMESTAMP"), utf8 = atom("UTF8_STRING");
    while (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      // Writing a part raises a PropertyNotify as well, with state PropertyNewValue. Reacting to
      // that would overwrite a part before it was read.
      if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
        // The requestor took the last part: the next one, or the empty end.
        for (auto t = transfers_.begin(); t != transfers_.end(); ++t) {
          if (t->requestor != e.xproperty.window || t->property != e.xproperty.atom) continue;
          if (t->endSent)
            transfers_.erase(t);
          else
            sendPart(*t);
          // Erasing invalidates t, so the loop must not go on to advance it.
          break;
        }
        continue;
      }
      if (e.type != SelectionRequest) continue;
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XSelectionEvent answer{};
      answer.type = SelectionNotify;
      answer.requestor = r.requestor;
      answer.selection = r.selection;
      answer.target = r.target;
      answer.time = r.time;
      // Older clients may name no property; by convention the target then serves as its name.
      answer.property = r.property != None ? r.property : r.target;
      auto text = texts_.find(r.selection);
      if (text == texts_.end()) {
        // A property of None tells the requestor that it was refused.
        answer.property = None;
      } else if (r.target == targets) {
        Atom list[] = {targets, timestamp, utf8, XA_STRING};
        XChangeProperty(display_, r.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list), 4);
      } else if (r.target == timestamp) {
        long t = static_cast<long>(times_[r.selection]);
        XChangeProperty(display_, r.requestor, answer.property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&t), 1);
      } else if ((r.target == utf8 || r.target == XA_STRING) && chunks_.count(r.selection)) {
        textsAnswered_++;
        transfers_.push_back({r.requestor, answer.property, r.target, text->second, 0,
                              chunks_[r.selection], false});
        // Selected before the INCR property is written, so that its deletion, which asks for the
        // first part, cannot be missed.
        XSelectInput(display_, r.requestor, PropertyChangeMask);
        // With INCR the property holds only the size, as a long because the format is 32. The text
        // itself follows through sendPart.
        long size = static_cast<long>(text->second.size());
        XChangeProperty(display_, r.requestor, answer.property, atom("INCR"), 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
      } else if (r.target == utf8 || r.target == XA_STRING) {
        textsAnswered_++;
        XChangeProperty(display_, r.requestor, answer.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text->second.data()),
                        static_cast<int>(text->second.size()));
      } else {
        answer.property = None;
      }
      // Sent after the property is written, since the requestor reads it on this event. Refusals
      // are sent too, or the requestor would wait in vain.
      XSendEvent(display_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
      XFlush(display_);
      // Refused targets are noted as well.
      served_.insert({r.selection, r.target});
    }
  }

  // Reads another client's selection as UTF-8. No owner, no answer, a refusal and an empty text
  // all give "". It does not run serve, so a selection held by own_ would go unanswered here.
  std::string TestScreen::readSelection(Atom selection) {
    if (XGetSelectionOwner(display_, selection) == None) return "";
    Atom property = atom("ZOR_E2E_SELECTION"), utf8 = atom("UTF8_STRING");
    XConvertSelection(display_, selection, utf8, property, own_, CurrentTime);
    XFlush(display_);
    XEvent e;
    bool answered = pollUntil([&] {
      return XCheckTypedWindowEvent(display_, own_, SelectionNotify, &e) == True;
    });
    if (!answered || e.xselection.property == None) return "";
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    // True deletes the property once it is read, so a later call cannot pick up this text again.
    if (XGetWindowProperty(display_, own_, property, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success && data) {
      // An answer in parts arrives as INCR with format 32 and therefore reads as empty.
      if (format == 8) text.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return text;
  }

  // Compares size and colour but not alpha; two empty images are equal.
  bool sameColours(const zortest::Image& a, const zortest::Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); y++)
      for (int x = 0; x < a.width(); x++) {
        const zortest::Rgba &p = a.at(x, y), &q = b.at(x, y);
        if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
      }
    return true;
  }

}
