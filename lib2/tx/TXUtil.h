#ifndef LIB2_TX_TXUTIL_H
#define LIB2_TX_TXUTIL_H

// The toolkit's process-wide X state and services: one display connection
// (opened once, never closed), the shared colormap, GC, font and grey
// palette, the atom caches and the event dispatch. Main-loop thread only.

#include "lib2/rfb/Rect.h"
#include "lib2/tx/TXEventHandler.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class TXWindow;
namespace wvw { struct Colour; }

extern Display* toolkitDisplay;
extern Colormap toolkitColormap;
extern GC toolkitGC;
extern XFontStruct* toolkitFont;
extern unsigned long fgPixel, bgPixel, lightPixel, darkPixel, troughPixel, whitePixel;

extern std::map<Window, TXWindow*> windowMap;
// Dialogs running modally, innermost last.
extern std::vector<TXWindow*> modalWindows;
// X time of the last change of CUT_BUFFER0 seen on the root window; 0 when none.
extern Time cutBufferTime;

// Throws "unable to open display \"%s\"" after the second failed attempt;
// does nothing once a display is open.
void openDisplay(const char* name);
// Whether the display connection broke. From then on the program goes on
// without its windows, whose X calls do nothing, and should end.
bool displayLost();
void handleXEvents();
// Waits until the display connection has input or timeoutMs pass (-1: no
// limit); a signal does not end or lengthen the wait. Throws
// plat::SystemException "select".
void waitForXInput(int timeoutMs);
void registerEventHandler(TXEventHandler* handler, bool add);
void registerRootEventHandler(TXEventHandler* handler, bool add, long mask);
// A dialog (a TXWindow) that runs modally.
void addModalWindow(TXWindow* dialog);
bool appHasFocus();

Atom atomWmProtocols();
Atom atomWmDeleteWindow();
Atom atomWmTakeFocus();
Atom atomWmChangeState();
Atom atomWmState();
Atom atomTimestamp();
Atom atomTargets();
Atom atomSelectionString();
Atom atomClipboard();
Atom atomIncr();
Atom atomUtf8String();
Atom atomNetWmName();
Atom atomNetWmIcon();
Atom atomNetWmIconName();
Atom atomNetWmPid();
Atom atomNetWmState();
Atom atomNetWmStateAbove();
Atom atomNetWmStateHidden();
Atom atomNetWmStateFullscreen();
Atom atomNetWmMoveResize();
Atom atomNetActiveWindow();
Atom atomNetCurrentDesktop();
Atom atomNetSupportingWmCheck();
Atom atomNetSupported();
Atom atomNetWorkarea();
Atom atomMotifWmHints();

// Owned by the cache.
const char* atomName(Atom atom);

// Never fails: what the colormap cannot give becomes the nearest
// shareable cell.
void allocColours(XColor* colours, int count);
// The pixel of a widget colour, through allocColours.
unsigned long colourPixel(const wvw::Colour& colour);
Time getServerTime();

void sendClientMessage(Window destination, long eventMask, Window window, Atom type,
                       uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4);
void sendWmClientMessage(Window window, Atom type, uint32_t v0, uint32_t v1, uint32_t v2,
                         uint32_t v3, uint32_t v4);
// (-1, -1) when the pointer is on another screen.
rfb::Point getPointerRootPosition();

int displayNumber();
Window findWindowByName(Window start, const char* name);

// One property read whole, with at most maxBytes of data; valid when the
// read succeeded, the type is the one asked for (None: any) and the data
// fits. The data is laid out as Xlib returns it (format 32 items as longs,
// a NUL after the last), null when the property is missing. It is read past
// Xlib, which frees its copy of the reply unwiped, and wiped when released:
// a selection may hold a password.
class WindowProperty {
public:
  static constexpr size_t defaultLimit = 262144;

  WindowProperty(Window window, Atom property, Atom type, bool deleteIt,
                 size_t maxBytes = defaultLimit);
  ~WindowProperty();
  WindowProperty(const WindowProperty&) = delete;
  WindowProperty& operator=(const WindowProperty&) = delete;

  unsigned char* data;
  Atom type;
  int format;
  unsigned long items;
  bool valid;
  // Over maxBytes: no data, and the property deleted when asked for.
  bool tooLarge;

private:
  std::vector<unsigned char> buffer;
};

// xcb receives through a fixed queue and leaves there what it has handed
// on: after reading a property that may hold a secret, a reply of zeros
// longer than the queue (a property of the window's own, written, read
// and deleted) overwrites it.
void scrubReceiveQueue(Window window);

bool getCardinalProperty(Window window, Atom property, Atom type, uint32_t* out);

// Traps the X errors of the requests made while it lives; scopes nest.
class XErrorCatcher {
public:
  explicit XErrorCatcher(bool syncOnExit, int level = 30);
  ~XErrorCatcher();
  XErrorCatcher(const XErrorCatcher&) = delete;
  XErrorCatcher& operator=(const XErrorCatcher&) = delete;

  bool syncOnExit;
  int level;
  int error;
  char errorText[256];

private:
  static int handler(Display* display, XErrorEvent* event);
  XErrorCatcher* outer;
  int (*previousHandler)(Display*, XErrorEvent*);
};

#endif
