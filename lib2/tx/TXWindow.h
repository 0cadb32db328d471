#ifndef LIB2_TX_TXWINDOW_H
#define LIB2_TX_TXWINDOW_H

#include "lib1/plat/String.h"
#include "lib2/rfb/Rect.h"
#include "lib2/tx/TXEventHandler.h"
#include "lib2/tx/TXUtil.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>

class TXWindow;

// The owner of a top-level window, told when the window manager asks to
// close it.
class TXDeleteWindowCallback {
public:
  virtual ~TXDeleteWindowCallback() {}
  virtual void deleteWindow(TXWindow* window) = 0;
};

// One X window of the toolkit, found through windowMap. Its owner sees its
// events through one event handler, after the toolkit has kept size, map
// and focus state and answered the window manager's protocols.
class TXWindow {
public:
  TXWindow(int width, int height, TXWindow* parent = nullptr, int borderWidth = 0,
           bool overrideRedirect = false);
  virtual ~TXWindow();
  TXWindow(const TXWindow&) = delete;
  TXWindow& operator=(const TXWindow&) = delete;

  // Must not destroy the window: the event handling goes on using it.
  virtual void resizeNotify() {}
  virtual void configureNotify() {}
  virtual void takeFocus(Time) {}
  // Converted selection data (type None after a failure).
  virtual void selectionNotify(XSelectionEvent* event, Atom type, int format, int itemCount,
                               unsigned char* data);
  // Another client wants this window's selection as a text target.
  virtual bool selectionRequest(Window requestor, Atom selection, Atom property, Atom target);

  void map();
  void unmap();
  void remap();
  void setInitialState(bool iconic);
  void iconify();
  void setOverrideRedirect(bool on);
  TXEventHandler* setEventHandler(TXEventHandler* handler);
  void addEventMask(long bits);
  void removeEventMask(long bits);
  void setBorderWidth(int width);
  void setUrgent(bool urgent);

  // Title and icon title: 8-bit in WM_NAME, UTF-8 in _NET_WM_NAME.
  void setName(const char* name);
  void setWMProperties(const char* name, TXDeleteWindowCallback* callback,
                       const char* className = nullptr);

  void setMinSize(int w, int h);
  void setMaxSize(int w, int h);
  void setFixedSize(bool fixed);
  void setPosition(rfb::Point position, bool move);
  rfb::Point rootPosition();
  void centreOnScreen();
  void resize(int w, int h);
  void setGeometry(const char* userGeometry, rfb::Rect rect);

  // passPressesOn: a press of the first three buttons outside this window
  // ends the grab and goes where it lands, to this program or another,
  // unless the event handler keeps it; this window still sees it.
  bool grabPointer(bool grab, Cursor cursor = None, bool passPressesOn = false);
  bool grabKeyboard(bool grab);
  bool grabInput(bool grab, Cursor cursor = None, bool passPressesOn = false);
  // A press of the first three buttons outside this window's rectangle.
  bool isPressOutside(const XEvent* event) const;
  void setInputFocus(Time time);
  void raiseAndActivate();

  void handleXEvent(XEvent* event, TXWindow* modalWindow);
  // Waits, without dispatching, for an event of the type on this window.
  bool waitForWindowEvent(int eventType, int timeoutMs, XEvent* event);

  void drawBevel(GC gc, int x, int y, int w, int h, int bevelWidth, unsigned long fill,
                 unsigned long topLeft, unsigned long bottomRight, bool round);

  // Selections and the clipboard.
  void ownSelection(Atom selection, Time time);
  void setClipboardText(const char* text);
  // Blocks for up to twice 1000 ms while another client answers. Null when
  // there is no text, or it could not be read whole (see selectionLimit).
  plat::String getClipboardText();
  bool convertSelection(Atom selection, Atom target, int timeoutMs);
  void handleSelectionNotify(XSelectionEvent* event);
  void writeSelectionProperty(Window requestor, Atom property, Atom target, int length,
                              const char* text);

  // Window-manager requests.
  void setNetWmState(bool add, Atom first, Atom second);
  void removeDecorations();
  bool queryHidden(bool* hidden);

  int padX = 3, padY = 3;
  int bevel = 2;
  TXWindow* parent;
  Window xWindow;
  int width, height;
  TXEventHandler* eventHandler = nullptr;
  TXDeleteWindowCallback* deleteWindowCallback = nullptr;
  long eventMask = 0;
  XSizeHints sizeHints;
  std::map<Atom, Time> ownedSelections;
  bool toplevel = false;
  bool mapped = false;
  bool focused = false;
  bool overrideRedirect;
  bool fixedSize = false;
  Atom incrProperty = None;
  // Selection texts larger than this are refused, never cut.
  size_t selectionLimit = WindowProperty::defaultLimit;
  // Wiped when replaced: a selection may hold a password.
  plat::String clipboardText;

private:
  // The pointer frozen at a press or release under this window's grab
  // goes on, or passes the press on.
  void resumeFrozenPointer(const XEvent* event);
  void handleSelectionRequest(XSelectionRequestEvent* request);
  void drainIncr(XPropertyEvent* event);
  void setSizeHints();
};

extern TXWindow* pointerGrabWindow;
extern TXWindow* keyboardGrabWindow;

Window getActiveWindow();
// CUT_BUFFER0 on the root window, in 8-bit text.
void storeCutBuffer(int length, const char* text);

#endif
