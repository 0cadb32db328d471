/*
 * Hosts a widget tree in an X window: X events become pointer and key calls on the root widget,
 * which paints into an off-screen image that is then copied to the window. The image exists only
 * while the root is attached, and updateImage keeps both in step with the mapped state. Damage
 * from invalidate is collected and painted by a timer, while Expose events paint at once. Held
 * keys are remembered so that each release passed on repeats the keysym of its press.
 */
#include "lib2/tx/TXWParent.h"

#include "lib1/plat/LogWriter.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWRoot.h"
#include "lib2/wvw/WTooltip.h"
#include "lib2/wvw/Widget.h"

#include <X11/keysym.h>

namespace tx {

  namespace {

    plat::LogWriter vlog("TXWParent");

    // Keys outside the function-key page, and the keypad, type characters:
    // their lines could spell out what is typed into a password field.
    bool typesNoCharacter(unsigned keysym) {
      // Shift_L (0xffe1) passes; the letter a (0x61) lies below the range, and keypad 5 (0xffb5)
      // is cut out of it.
      return keysym >= 0xfe00 && keysym <= 0xffff && !(keysym >= XK_KP_Space && keysym <= XK_KP_9);
    }

    // X keeps buttons 1 to 5 in state bits 8 to 12; shifted down, button 1 is 1 and button 3 is 4,
    // the same bits that buttonBit gives.
    int buttonsHeld(unsigned state) { return (state >> 8) & 0x1f; }

    int buttonBit(unsigned button) { return button >= 1 && button <= 8 ? 1 << (button - 1) : 0; }

  }

  TXWParent::TXWParent(wvw::Widget* root, TXWindow* parentWindow, bool overrideRedirect)
    : TXWindow(1, 1, parentWindow, 0, overrideRedirect), repaintTimer(this),
      tooltip(new wvw::WTooltip(320)), tooltipTimer(this) {
    setEventHandler(this);
    addEventMask(KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                 EnterWindowMask | LeaveWindowMask | PointerMotionMask | ExposureMask |
                 StructureNotifyMask);
    // The widgets paint everything: the server must not clear exposed areas.
    XSetWindowBackgroundPixmap(toolkitDisplay, xWindow, None);
    setWidget(root);
  }

  TXWParent::~TXWParent() {
    if (mapped) setVisible(false);
    hideTooltip();
    tooltip.reset();
    repaintTimer.stop();
    if (image && rootWidget) rootWidget->detach();
    image.reset();
  }

  void TXWParent::setWidget(wvw::Widget* widget) {
    if (image && rootWidget) rootWidget->detach();
    // From here on the old root gets no more calls from this window; it had to be detached while
    // the pointer still named it.
    rootWidget = widget;
    if (!widget) {
      repaintTimer.stop();
      image.reset();
      setVisible(false);
      return;
    }
    widget->setEnabled(true);
    widget->setVisible(true);
    if (!image) {
      updateImage();
      return;
    }
    // A root replaced while the window is shown: no Expose will come.
    image.reset();
    widget->setSize(width, height);
    // Attaches the new root and clears the damage, so the invalidate for the full repaint has to
    // come after it.
    updateImage();
    invalidate(widget, rfb::Region(widget->getRect()));
  }

  void TXWParent::setVisible(bool show) {
    bool topLevel = toplevel && !overrideRedirect;
    // A top-level window that is already mapped is brought to the front; child and
    // override-redirect windows are simply mapped.
    if (show && topLevel && mapped) raiseAndActivate();
    else if (show && topLevel) remap();
    else if (show) map();
    else unmap();
    updateImage();
  }

  void TXWParent::resizeToWidget() {
    if (rootWidget) resize(rootWidget->width(), rootWidget->height());
  }

  void TXWParent::resizeNotify() {
    // After resizeToWidget the sizes already agree, so the widget is not resized a second time.
    if (rootWidget && (rootWidget->width() != width || rootWidget->height() != height))
      rootWidget->setSize(width, height);
    if (image) image->setSize(rfb::Point(width, height));
  }

  void TXWParent::updateImage() {
    // Nothing to do when mapped with an image or unmapped without one. That makes it harmless to
    // call both from setVisible and again on MapNotify or UnmapNotify.
    if (!rootWidget || mapped == (image != nullptr)) return;
    if (mapped) {
      // Repaints asked for while attaching are dropped: the Expose events
      // of the new mapping draw everything.
      rootWidget->attach(this, this);
      rootWidget->focusChanged(false, rootWidget);
      damage.clear();
      image.reset(new TXImage(rfb::Point(width, height)));
    } else {
      rootWidget->detach();
      repaintTimer.stop();
      image.reset();
    }
  }

  void TXWParent::paintRect(const rfb::Rect& r) {
    if (r.is_empty()) return;
    // The view covers only r within the image, and its origin is moved to r's corner so that the
    // widget can keep painting in window coordinates. Callers make sure that the image and the
    // root exist.
    rfb::FullFramePixelBuffer view(*image, r);
    view.moveOrigin(r.tl);
    rootWidget->paint(&view);
    image->put(xWindow, toolkitGC, r);
  }

  void TXWParent::repaint() {
    if (!image || !rootWidget) {
      damage.clear();
      return;
    }
    rfb::Region area;
    // Damage may reach beyond the image, for instance after the window shrank.
    area.setIntersect(damage, rfb::Region(image->getRect()));
    // Cleared before painting, so that damage reported by a widget while it paints is kept for a
    // later pass.
    damage.clear();
    for (int i = 0; i < area.numRects(); i++) paintRect(area.rect(i));
  }

  bool TXWParent::timerExpired(plat::Timer* timer) {
    if (timer == &repaintTimer) repaint();
    if (timer == &tooltipTimer) tooltip->popup();
    return false;
  }

  void TXWParent::invalidate(wvw::Widget*, const rfb::Region& region) {
    if (!image) return;
    damage.setUnion(damage, region);
    // Only the first damage starts the delay; restarting it on every call would let a steady
    // stream of changes hold off the repaint.
    if (!repaintTimer.isRunning()) repaintTimer.start(10);
  }

  void TXWParent::bell(wvw::Widget*) { XBell(toolkitDisplay, 0); }

  void TXWParent::setFocus(wvw::Widget*) {}

  bool TXWParent::isFocused(wvw::Widget* child) { return child && child == rootWidget; }

  // The focus never leaves the window, so containers wrap around.
  bool TXWParent::focusNext() { return false; }

  bool TXWParent::focusPrevious() { return false; }

  bool TXWParent::isKeyPressed(unsigned keysym) {
    for (const auto& k : pressedKeys)
      if (k.second == keysym) return true;
    return false;
  }

  plat::String TXWParent::getClipboardText() {
    plat::String text = TXWindow::getClipboardText();
    // Widgets get an empty string in place of a null one.
    return text.isNull() ? plat::String("") : std::move(text);
  }

  void TXWParent::setClipboardText(const char* text) { TXWindow::setClipboardText(text); }

  wvw::WRoot* TXWParent::getRoot(rfb::Point* origin) {
    if (origin) *origin = rootPosition();
    return TXWRoot::instance();
  }

  bool TXWParent::pointerMove(const rfb::Point& pos, wvw::Widget* w) {
    if (!w->getTooltip()) return false;
    tooltip->setPlainText(w->getTooltip());
    // Below and right of the pointer: a position of (100, 50) puts it at (102, 66). It appears
    // only after the pointer has rested for 500 ms, as every pointer event hides it and stops the
    // timer.
    tooltip->placeAt(pos + rfb::Point(2, 16), w);
    tooltipTimer.start(500);
    return false;
  }

  bool TXWParent::pointerLeave(wvw::Widget*) {
    hideTooltip();
    return false;
  }

  void TXWParent::ignoreInput(bool flag) {
    hideTooltip();
    // Drops pointer events, key presses and key releases; FocusOut still releases the keys held.
    inputIgnored = flag;
  }

  void TXWParent::hideTooltip() {
    tooltipTimer.stop();
    if (tooltip) tooltip->hide();
  }

  void TXWParent::handleEvent(TXWindow*, XEvent* event) {
    switch (event->type) {
    case KeyPress:
    case KeyRelease:
      handleKey(&event->xkey);
      break;
    case ButtonPress:
      // The state in a button event is the one before it, so a press adds its button and a release
      // removes it. Pressing 3 while 1 is held gives 1 | 4 = 5; releasing 1 then gives 5 & ~1 = 4.
      sendPointerEvent(event->xbutton.x, event->xbutton.y,
                       buttonsHeld(event->xbutton.state) | buttonBit(event->xbutton.button));
      break;
    case ButtonRelease:
      sendPointerEvent(event->xbutton.x, event->xbutton.y,
                       buttonsHeld(event->xbutton.state) & ~buttonBit(event->xbutton.button));
      break;
    case MotionNotify:
      // Each motion found in the queue overwrites the event, so the widgets see only the newest
      // position.
      while (XCheckTypedWindowEvent(toolkitDisplay, xWindow, MotionNotify, event)) {}
      sendPointerEvent(event->xmotion.x, event->xmotion.y, buttonsHeld(event->xmotion.state));
      break;
    case LeaveNotify:
      if (rootWidget) rootWidget->pointerLeft();
      break;
    case FocusOut:
      // Later releases go to the window that has the focus then, which would leave these keys down
      // here. passKey erases the entry before calling the widget, so the loop ends.
      while (!pressedKeys.empty())
        passKey(pressedKeys.begin()->first, pressedKeys.begin()->second, false);
      break;
    case Expose:
    case GraphicsExpose:
      if (image && rootWidget) {
        // GraphicsExpose has the same layout up to its rectangle, so it can be read as an Expose
        // event.
        const XExposeEvent& e = event->xexpose;
        rfb::Rect r(e.x, e.y, e.x + e.width, e.y + e.height);
        paintRect(r.intersect(image->getRect()).intersect(rootWidget->getRect()));
      }
      break;
    case MapNotify:
    case UnmapNotify:
      updateImage();
      break;
    }
  }

  void TXWParent::sendPointerEvent(int x, int y, int mask) {
    hideTooltip();
    if (!inputIgnored && rootWidget) rootWidget->pointerEvent(rfb::Point(x, y), mask);
  }

  void TXWParent::handleKey(XKeyEvent* event) {
    hideTooltip();
    if (inputIgnored || !rootWidget) return;
    if (event->type == KeyRelease) {
      auto i = pressedKeys.find(event->keycode);
      // The keysym comes from the press, as modifiers may have changed since: for Shift+a with
      // Shift released first, the widget still gets the release of A, not a. A release without a
      // recorded press is dropped.
      if (i != pressedKeys.end()) passKey(i->first, i->second, false);
      return;
    }
    char text[256];
    KeySym keysym = NoSymbol;
    XLookupString(event, text, sizeof(text), &keysym, nullptr);
    bool shiftAdded = false;
    if (keysym == XK_ISO_Left_Tab) {
      keysym = XK_Tab;
      // Widgets see Shift+Tab in either case: when the event carries no Shift, a Shift press and
      // release are put around the Tab.
      shiftAdded = !(event->state & ShiftMask);
    }
    if (shiftAdded) rootWidget->keyPress(XK_Shift_L, true);
    passKey(event->keycode, static_cast<unsigned>(keysym), true);
    // The root is checked again because handling the key may have removed it through setWidget.
    if (shiftAdded && rootWidget) rootWidget->keyPress(XK_Shift_L, false);
  }

  void TXWParent::passKey(unsigned keycode, unsigned keysym, bool down) {
    if (typesNoCharacter(keysym))
      vlog.verbose("keycode %u keysym 0x%x down %d win 0x%lx", keycode, keysym, down ? 1 : 0,
                   xWindow);
    // Recorded before the widget is told, so isKeyPressed already agrees with the event during
    // keyPress.
    if (down) pressedKeys[keycode] = keysym;
    else pressedKeys.erase(keycode);
    if (rootWidget) rootWidget->keyPress(keysym, down);
  }

}
