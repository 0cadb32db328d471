/*
 * Runs toolkit code in forked children and drives it from outside, through requests on the
 * toolkit's own connection or on second connections to the same X server. The shared state is
 * toolkitDisplay, which must be open before a helper other than sharedDisplay() and inChild() is
 * used. pump() and runUntil() dispatch its events; Peer and SelectionOwner act as another
 * application, User types and clicks through XTest, and BoxAnswerer works from its own thread. X
 * orders requests within one connection only, so the helpers call XSync wherever one client must
 * see what another has done.
 */
#include "tests/lib2/tx/ToolkitFixture.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/TimerManager.h"
#include "lib1/plat/Time.h"
#include "lib2/tx/TXUtil.h"
#include "tests/support/Png.h"
#include "tests/support/Wait.h"

#include <X11/extensions/XTest.h>

#include <X11/Xatom.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <memory>
#include <sys/wait.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace txtest {

const std::string& sharedDisplay()
{
  // A function static, so the server lasts as long as the process that first asked for it. The
  // short inChild() calls this before forking, so the children of one test program share a single
  // server.
  static std::unique_ptr<zortest::Xvfb> xvfb;
  if (!xvfb) {
    zortest::Xvfb::Options options;
    options.width = 1024;
    options.height = 768;
    xvfb = std::make_unique<zortest::Xvfb>(options);
  }
  return xvfb->display();
}

void inChild(const std::string& display, const std::function<void()>& body, bool open)
{
  // Output still buffered at the fork would be copied into the child and printed a second time by
  // the child's own flush.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // SIGALRM is left at its default action, so a child that hangs for 300 seconds is killed and
    // the waitpid() below returns with a signal status.
    alarm(300);  // a hang: a busy machine may take minutes over a case
    int status = 0;
    try {
      os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
      if (open)
        openDisplay(display.c_str());
      body();
    } catch (plat::Exception& e) {
      ADD_FAILURE() << "exception: " << e.str();
    }
    // Failures recorded in the child stay in the child's memory. The exit status is what carries
    // them to the parent, which turns it into a failure of its own.
    if (::testing::Test::HasFailure())
      status = 1;
    fflush(stdout);
    fflush(stderr);
    // _exit() skips static destructors and exit handlers, so the child does not tear down the Xvfb
    // object it inherited from the parent. It also skips the stdio flush, hence the two calls
    // above.
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
    << "child " << (WIFSIGNALED(status) ? "killed by signal " : "exited with ")
    << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
}

void pump()
{
  // False keeps the events in the queue: the round trip only brings them in for handleXEvents().
  // One call makes one pass, so a longer exchange needs converse() or runUntil().
  XSync(toolkitDisplay, False);
  handleXEvents();
  // The answers the handlers sent must be processed by the server before
  // another client looks for them: a flush alone does not order two clients.
  XSync(toolkitDisplay, False);
}

Peer::Peer()
{
  // DisplayString() names the server the toolkit is connected to, so both clients meet on the same
  // display.
  display = XOpenDisplay(DisplayString(toolkitDisplay));
  if (!display)
    throw plat::Exception("peer cannot open the display");
  // The window is not mapped. It serves as requestor or owner of selections and as the source of
  // the property events that now() reads.
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  XSync(display, False);
}

Peer::~Peer()
{
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

// The grab is on the root window with owner_events False, so the input is reported to this client.
// While it lasts, a grab by the toolkit is answered with AlreadyGrabbed.
bool Peer::grab(bool keyboard)
{
  Window root = DefaultRootWindow(display);
  int status = keyboard
                 ? XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                 : XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync,
                                GrabModeAsync, None, None, CurrentTime);
  XSync(display, False);
  return status == GrabSuccess;
}

void Peer::ungrab()
{
  XUngrabKeyboard(display, CurrentTime);
  XUngrabPointer(display, CurrentTime);
  XSync(display, False);
}

Atom Peer::atom(const char* name)
{
  return XInternAtom(display, name, False);
}

std::string Peer::property(Window w, Atom prop, Atom* type, int* format)
{
  XSync(toolkitDisplay, False);  // the toolkit's requests come first
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  std::string result;
  // The length counts 32-bit units, so up to 262144 bytes are read. A missing property still
  // returns Success, with type None, format 0 and no items, which gives the empty string.
  if (XGetWindowProperty(display, w, prop, 0, 65536, False, AnyPropertyType, &actualType,
                         &actualFormat, &items, &left, &data) == Success && data) {
    // Xlib hands out format 32 items as C longs, whatever their size on the wire. With 8-byte
    // longs, two atoms make 16 bytes here, and callers must read them back as longs.
    size_t unit = actualFormat == 32 ? sizeof(long) : actualFormat / 8;
    result.assign(reinterpret_cast<char*>(data), items * unit);
  }
  if (data)
    XFree(data);
  if (type)
    *type = actualType;
  if (format)
    *format = actualFormat;
  return result;
}

// Looks once and does not wait: on false, out is left untouched. The toolkit must have sent its
// reply already, for instance through pump().
bool Peer::selectionNotify(XSelectionEvent* out)
{
  XSync(display, False);
  XEvent event;
  if (!XCheckTypedWindowEvent(display, window, SelectionNotify, &event))
    return false;
  *out = event.xselection;
  return true;
}

} // namespace txtest

namespace txtest {

Time Peer::now()
{
  Atom a = atom("_ZOR_TEST_TIME");
  // Appending zero bytes leaves the property as it was but still raises a PropertyNotify, which
  // carries the server's time. The constructor's PropertyChangeMask is what lets it arrive.
  XChangeProperty(display, window, a, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XSync(display, False);
  XEvent event;
  // Notifications for other properties are taken off the queue and dropped on the way to this one.
  while (XCheckTypedWindowEvent(display, window, PropertyNotify, &event))
    if (event.xproperty.atom == a)
      return event.xproperty.time;
  return CurrentTime;
}

Time Peer::nextTime()
{
  Time before = now();
  Time t;
  // Each turn is a server round trip. If before is 5000, answers of 5000 are skipped and 5001 is
  // returned.
  do
    t = now();
  while (t == before);
  return t;
}

SelectionOwner::SelectionOwner(Peer& p, Atom sel, const std::string& t, bool utf8)
  : peer(p), selection(sel), text(t), offerUtf8(utf8)
{
  // The server ignores a claim older than the selection's last change, and a toolkit claim may
  // carry the current millisecond. A strictly newer time makes this one win. The peer is kept by
  // reference and must outlive the owner.
  time = peer.nextTime();
  XSetSelectionOwner(peer.display, selection, peer.window, time);
  XSync(peer.display, False);
}

void SelectionOwner::sendIncr(const std::vector<std::string>& chunks)
{
  incr = true;
  incrChunks = chunks;
}

// Handles what has arrived and returns without waiting, so it has to be called again for each step
// of a transfer.
void SelectionOwner::serve()
{
  XSync(peer.display, False);
  XEvent event;
  while (XCheckTypedWindowEvent(peer.display, peer.window, SelectionRequest, &event)) {
    requests++;
    answer(event.xselectionrequest);
  }
  // The requestor deleting the property asks for the next chunk.
  while (incrWindow && XCheckTypedWindowEvent(peer.display, incrWindow, PropertyNotify, &event)) {
    // Writing a chunk raises a PropertyNotify too, with state PropertyNewValue. Only a deletion
    // means that the requestor has read the last piece.
    if (event.xproperty.atom != incrProperty || event.xproperty.state != PropertyDelete ||
        incrDone)
      continue;
    std::string chunk = incrNext < incrChunks.size() ? incrChunks[incrNext] : "";
    // With chunks "ab" and "cd", the first deletion sends "ab", the second "cd", and the third
    // finds incrNext at 2, sends zero bytes and sets incrDone. The empty property is how INCR
    // marks the end.
    incrDone = incrNext++ >= incrChunks.size();
    XChangeProperty(peer.display, incrWindow, incrProperty, XInternAtom(peer.display, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(chunk.data()),
                    static_cast<int>(chunk.size()));
  }
  XSync(peer.display, False);
}

void SelectionOwner::answer(XSelectionRequestEvent& request)
{
  Atom utf8 = peer.atom("UTF8_STRING"), timestamp = peer.atom("TIMESTAMP");
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  if (request.target == timestamp && answerTime) {
    if (!answerTime(request))
      return;
  } else if (request.target == timestamp) {
    // Xlib expects format 32 data as an array of longs, so the time goes through an unsigned long
    // even though 32 bits are sent.
    unsigned long t = time;
    XChangeProperty(peer.display, request.requestor, request.property, XA_INTEGER, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&t), 1);
  } else if (request.target == peer.atom("TARGETS") && offerTargets) {
    // STRING stands first so that a count of 1 leaves out UTF8_STRING.
    unsigned long targets[2] = {XA_STRING, utf8};
    XChangeProperty(peer.display, request.requestor, request.property, XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(targets), offerUtf8 ? 2 : 1);
  } else if (request.target == utf8 && incr) {
    incrWindow = request.requestor;
    incrProperty = request.property;
    // Selected before the INCR property is written, so that the requestor's first deletion of it
    // cannot be missed.
    XSelectInput(peer.display, incrWindow, PropertyChangeMask);
    unsigned long size = 0;
    for (const std::string& c : incrChunks)
      size += c.size();
    XChangeProperty(peer.display, request.requestor, request.property, peer.atom("INCR"), 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
  } else if (request.target == XA_STRING || (request.target == utf8 && offerUtf8)) {
    XChangeProperty(peer.display, request.requestor, request.property, request.target, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
  } else {
    // A reply with property None is the refusal the selection protocol asks for.
    request.property = None;
  }
  // Copied only now, since the branches above, or answerTime, may have set the property to None.
  reply.xselection.property = request.property;
  XSendEvent(peer.display, request.requestor, False, 0, &reply);
}

void converse(SelectionOwner* owner, int rounds)
{
  // The number of rounds is fixed; quiet is not detected. Each INCR chunk needs a dispatch and a
  // serve of its own, so a long transfer needs more rounds. The last pump() delivers what the
  // final serve() sent.
  for (int i = 0; i < rounds; i++) {
    pump();
    if (owner)
      owner->serve();
  }
  pump();
}

} // namespace txtest

namespace txtest {

bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
  int next = -1;
  // The condition is tested after events and timers have run, so it sees their effects. The time
  // to the next timer is passed on to wait through next.
  auto pass = [&] {
    XSync(toolkitDisplay, False);
    handleXEvents();
    next = plat::TimerManager::current()->processTimers();
    return done();
  };
  // Each step waits for X input or the next timer, never longer than
  // 50 ms, so that a condition made by another client is seen.
  auto wait = [&] {
    // The condition may itself have read events into Xlib's queue, as pixelAt() does with its
    // XSync. Waiting on the connection would not notice those. A next timer in 120 ms waits 50,
    // one in 10 ms waits 10.
    if (XEventsQueued(toolkitDisplay, QueuedAfterFlush) == 0)
      waitForXInput(next < 0 ? 50 : std::min(next, 50));
  };
  return zortest::waitUntil(pass, wait, std::chrono::milliseconds(timeoutMs));
}

User::User()
{
  int event, error, major, minor;
  EXPECT_TRUE(XTestQueryExtension(toolkitDisplay, &event, &error, &major, &minor));
}

User::~User()
{
  // The server keeps a faked press down until it is released, so a key left held would leak into
  // later tests of the shared display.
  for (unsigned int b : buttons)
    XTestFakeButtonEvent(toolkitDisplay, b, False, CurrentTime);
  for (KeyCode k : keys)
    XTestFakeKeyEvent(toolkitDisplay, k, False, CurrentTime);
  // Other tests of the same display expect no window to have the focus.
  XSetInputFocus(toolkitDisplay, None, RevertToNone, CurrentTime);
  XSync(toolkitDisplay, False);
}

void User::moveTo(Window w, int x, int y)
{
  int rx, ry;
  Window child;
  // XTest moves in root coordinates. The -1 below means the screen the pointer is on.
  XTranslateCoordinates(toolkitDisplay, w, DefaultRootWindow(toolkitDisplay), x, y, &rx, &ry,
                        &child);
  XTestFakeMotionEvent(toolkitDisplay, -1, rx, ry, CurrentTime);
  XSync(toolkitDisplay, False);
}

void User::button(unsigned int number, bool down)
{
  XTestFakeButtonEvent(toolkitDisplay, number, down, CurrentTime);
  XSync(toolkitDisplay, False);
  // Removing first keeps a number in the list at most once, even when it is pressed twice.
  buttons.erase(std::remove(buttons.begin(), buttons.end(), number), buttons.end());
  if (down)
    buttons.push_back(number);
}

void User::key(KeyCode code, bool down)
{
  XTestFakeKeyEvent(toolkitDisplay, code, down, CurrentTime);
  XSync(toolkitDisplay, False);
  keys.erase(std::remove(keys.begin(), keys.end(), code), keys.end());
  if (down)
    keys.push_back(code);
}

void User::keysym(unsigned long keysym, bool down)
{
  // Press and release look the keysym up separately. A spare keycode mapped for the press stays
  // mapped, so the release finds the same key.
  key(keycodeFor(keysym), down);
}

void User::focus(Window w)
{
  XSetInputFocus(toolkitDisplay, w, RevertToParent, CurrentTime);
  XSync(toolkitDisplay, False);
  // The toolkit's events are dispatched while waiting, so it can handle its own focus change. The
  // server accepts only a viewable window as focus.
  runUntil([w] {
    Window focus;
    int revert;
    XGetInputFocus(toolkitDisplay, &focus, &revert);
    return focus == w;
  });
}

KeyCode User::keycodeFor(unsigned long keysym)
{
  int min, max, per;
  XDisplayKeycodes(toolkitDisplay, &min, &max);
  KeySym* map = XGetKeyboardMapping(toolkitDisplay, min, max - min + 1, &per);
  KeyCode found = 0, spare = 0;
  for (int k = min; k <= max && !found; k++) {
    // The map holds per keysyms for each keycode, starting at min. With min 8 and per 7, keycode
    // 38 begins at index 210. Only the first, unshifted entry counts, as no modifier is pressed
    // for the caller.
    KeySym* syms = map + (k - min) * per;
    if (syms[0] == keysym)
      found = k;
    bool empty = true;
    for (int i = 0; i < per; i++)
      empty = empty && syms[i] == NoSymbol;
    if (empty)
      spare = k;
  }
  XFree(map);
  // Returns 0 when the keysym is neither mapped nor a keycode without symbols is left.
  if (found || !spare)
    return found;
  KeySym sym = keysym;
  XChangeKeyboardMapping(toolkitDisplay, spare, 1, &sym, 1);
  XSync(toolkitDisplay, False);
  // Dispatches the MappingNotify the change caused before the new key is typed.
  handleXEvents();
  return spare;
}

void sendDeleteWindow(Window w)
{
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atomWmProtocols();
  e.xclient.format = 32;
  e.xclient.data.l[0] = atomWmDeleteWindow();
  // Only queued here; the next pump() or runUntil() sends it. With an empty event mask it goes to
  // the client that created the window.
  XSendEvent(toolkitDisplay, w, False, 0, &e);
}

unsigned long pixelAt(Window w, int x, int y)
{
  XSync(toolkitDisplay, False);
  XImage* image = XGetImage(toolkitDisplay, w, x, y, 1, 1, AllPlanes, ZPixmap);
  // All bits set cannot equal a masked 24-bit colour, so a comparison in a wait loop just fails
  // and is tried again.
  if (!image)
    return ~0ul;
  unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return p;
}

rfb::Rect placement(Window w)
{
  XSync(toolkitDisplay, False);
  XWindowAttributes attrs;
  XGetWindowAttributes(toolkitDisplay, w, &attrs);
  return rfb::Rect(attrs.x, attrs.y, attrs.x + attrs.width, attrs.y + attrs.height);
}

} // namespace txtest

namespace txtest {

namespace {

// Takes the connection as a parameter because BoxAnswerer calls it from its thread with its own
// display.
void saveWindow(Display* display, Window w, const std::string& name)
{
  XSync(display, False);
  XWindowAttributes attr;
  XGetWindowAttributes(display, w, &attr);
  XImage* image = XGetImage(display, w, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  if (!image)
    return;
  zortest::Image out(attr.width, attr.height);
  for (int y = 0; y < attr.height; y++)
    for (int x = 0; x < attr.width; x++) {
      unsigned long p = XGetPixel(image, x, y);
      // Red is taken from bits 16 to 23: 0x3366cc becomes 0x33, 0x66, 0xcc, with full opacity.
      out.at(x, y) = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    }
  XDestroyImage(image);
  zortest::savePng(out, name + ".png");
}

} // namespace

void saveScreenshot(Window w, const std::string& name)
{
  saveWindow(toolkitDisplay, w, name);
}

BoxAnswerer::BoxAnswerer(const std::string& title, std::vector<unsigned long> keys,
                         const std::string& shot)
  : display(XOpenDisplay(DisplayString(toolkitDisplay))), title(title), shot(shot), keys(keys)
{
  if (!display)
    throw std::runtime_error("BoxAnswerer cannot open the display");
  // Selected and synced before the thread starts, so a box mapped right after the constructor is
  // still reported.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  thread = std::thread([this] { run(); });
}

BoxAnswerer::~BoxAnswerer()
{
  // The thread uses the connection until it ends, so it is joined before the close. That can take
  // until run() gives up.
  if (thread.joinable())
    thread.join();
  XCloseDisplay(display);
}

bool BoxAnswerer::answered()
{
  if (thread.joinable())
    thread.join();
  return done;
}

void BoxAnswerer::run()
{
  Window box = 0;
  // One limit of 20 seconds covers both finding the box and waiting for its picture.
  int64_t deadline = (plat::monotonicTime() / plat::ticksPerMs) + 20000;
  while (!box && (plat::monotonicTime() / plat::ticksPerMs) < deadline) {
    // XNextEvent() would block past the deadline with an empty queue, so the wait is a poll of at
    // most 100 ms.
    if (!XPending(display)) {
      pollfd p{ConnectionNumber(display), POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    XEvent e;
    XNextEvent(display, &e);
    if (e.type != MapNotify)
      continue;
    char* name = nullptr;
    if (XFetchName(display, e.xmap.window, &name) && name && title == name)
      box = e.xmap.window;
    if (name)
      XFree(name);
  }
  if (!box)
    return;
  Window owner = None;
  // Written without a lock; the join in answered() makes it visible to the caller.
  if (XGetTransientForHint(display, box, &owner))
    transientFor = owner;
  // Drawn once its background has replaced the black of a new window and
  // two looks in a row see the same picture.
  std::vector<unsigned long> previous;
  while ((plat::monotonicTime() / plat::ticksPerMs) < deadline) {
    XWindowAttributes attr;
    XGetWindowAttributes(display, box, &attr);
    XImage* image = XGetImage(display, box, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    std::vector<unsigned long> picture;
    for (int y = 0; image && y < attr.height; y++)
      for (int x = 0; x < attr.width; x++)
        picture.push_back(XGetPixel(image, x, y) & 0xffffff);
    if (image)
      XDestroyImage(image);
    // Index width + 1 is the pixel (1, 1): for a width of 200, entry 201 is the second of the
    // second row. The size test also covers a missing image. If the deadline passes first, the box
    // is still typed into.
    if (picture.size() > static_cast<size_t>(attr.width) + 1 && picture[attr.width + 1] != 0 &&
        picture == previous)
      break;
    previous = picture;
    poll(nullptr, 0, 20);
  }
  if (!shot.empty())
    saveWindow(display, box, shot);
  // XTest keys go to the focused window, so the focus request precedes them on the same
  // connection.
  XSetInputFocus(display, box, RevertToParent, CurrentTime);
  for (unsigned long k : keys) {
    KeyCode code = XKeysymToKeycode(display, k);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
  }
  XSync(display, False);
  // Set once the server has taken the keys; the toolkit may still have to handle them.
  done = true;
}

} // namespace txtest
