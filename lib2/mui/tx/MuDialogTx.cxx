/*
 * Implements a model dialog as an X window: the class is both a MuDialog and a toolkit dialog, and
 * its canvas holds the widgets of the child elements. Showing it settles size and layout first,
 * then the position, and maps the window last; hiding may be put off by a timer. Window and widget
 * events come back through the notify and callback methods, which pass them to the model as
 * notifications, key handling or a window move.
 */
#include "lib2/mui/tx/MuDialogTx.h"

#include "lib1/plat/Time.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/WindowManager.h"

namespace {

  // _NET_WM_MOVERESIZE: a move, with the first button, asked by a normal
  // application.
  const uint32_t moveDirection = 8, moveButton = 1, sourceApplication = 1;

  // A parent dialog of this back-end is one of its dialogs.
  tx::TXDialog* toolkitDialogOf(mui::MuDialog* dialog) {
    // Null for a null parent or one from another back-end.
    return dynamic_cast<mui::MuDialogTx*>(dialog);
  }

}

namespace mui {

  WDialogBorder::WDialogBorder(wvw::Widget* child_) : WLayout(true), child(child_) {
    addChild(child);
  }

  // The child is the dialog's own canvas, which outlives the border, so it is detached and not
  // deleted.
  WDialogBorder::~WDialogBorder() { removeChild(child); }

  void WDialogBorder::setSize(int w, int h) {
    WLayout::setSize(w, h);
    // The child fills the whole area and no room is set aside for the outline.
    setChildRect(child, getRect());
  }

  void WDialogBorder::paint(rfb::FullFramePixelBuffer* pb) {
    WLayout::paint(pb);
    paintOutline(pb, getRect(), false);
  }

  MuDialog* MuDialogTx::create(const char* name, const char* title, MuSize size, uint32_t flags,
                               MuDialog* parentDialog, void* parentNative) {
    return new MuDialogTx(name, title, size, flags, parentDialog,
                          static_cast<TXWindow*>(parentNative));
  }

  MuDialogTx::MuDialogTx(const char* name, const char* title, MuSize size, uint32_t flags,
                         MuDialog* parentDialog_, TXWindow* owner)
    : MuDialog(name, title, size, flags, parentDialog_, owner),
      TXDialog(toolkitDialogOf(parentDialog_), title ? title : "", false),
      style(MuiWvw::instance()->widgetStyle()), hideTimer(this) {
    // The native owner counts only when no parent dialog was given.
    if (!parentDialog_ && owner) setOwner(owner);
    // With SizeFromContent the size is just recorded and announced; setShown() sends it to the X
    // server once the final height is known.
    if (dialogFlags & SizeFromContent) {
      // The X window keeps its creation size until it is shown.
      TXWindow::width = size.width;
      TXWindow::height = size.height;
      resizeNotify();
      sizeOnlyRecorded = true;
    } else {
      TXDialog::resize(size.width, size.height);
    }
    setFixedSize(dialogFlags & FixedSize);
    if (dialogFlags & Popup) setOverrideRedirect(true);
    // Without the window manager's move an undecorated window could not
    // be moved at all.
    if (!wmSupports(atomNetWmMoveResize())) dialogFlags &= ~Undecorated;
    if (dialogFlags & Undecorated) removeDecorations();
    if (dialogFlags & OwnBorder) {
      border.reset(new WDialogBorder(&canvas));
      setWidget(border.get());
    }
    canvas.setStyle(&style);
    setPeer(new MuCommonWvw(&canvas));
  }

  // The order matters: widgets leave the canvas before their elements are destroyed, and the
  // window lets go of the border before it is deleted.
  MuDialogTx::~MuDialogTx() {
    for (int i = childCount() - 1; i >= 0; i--) canvas.removeChild(MuCommonWvw::widgetOf(childAt(i)));
    destroyChildren();
    if (border) {
      setWidget(nullptr);
      border.reset();
    }
    hideTimer.stop();
  }

  void MuDialogTx::canvasResized() {
    // Sizing the border resizes the canvas, which can lead back here through resized(). By then
    // the border already has its new size, so the comparison ends the recursion.
    if (border && (border->width() != TXWindow::width || border->height() != TXWindow::height))
      border->setSize(TXWindow::width, TXWindow::height);
    layoutChildren();
  }

  void MuDialogTx::aboutToShow(void* ownerWindow) { setOwner(static_cast<TXWindow*>(ownerWindow)); }

  void MuDialogTx::placeWindow() {
    TXWindow* over = TXDialog::parentDialog;
    if (!over) over = owner;
    if (!over) {
      centreOnScreen();
      return;
    }
    // Centres over the parent: at x 100 with width 800, a dialog 300 wide goes to 100 + 250 = 350.
    // One wider than its parent sticks out equally on both sides.
    rfb::Point p = over->rootPosition();
    TXWindow::setPosition(rfb::Point(p.x + (over->width - TXWindow::width) / 2,
                                     p.y + (over->height - TXWindow::height) / 2),
                          true);
  }

  void MuDialogTx::setShown(bool shown) {
    if (!shown) {
      // What is left of one second since the last configure event: hiding 300 ms after it waits
      // another 700 ms. A negative configureTime means no wait.
      int64_t left = configureTime + plat::ticksPerSecond - plat::monotonicTime();
      if (configureTime >= 0 && left > 0) {
        // A window hidden just after the window manager placed it could
        // come back unbidden; it stays until a second has passed.
        hideTimer.start(static_cast<int>(left / plat::ticksPerMs));
        return;
      }
      endDialog(false);
      return;
    }
    // Showing again cancels a hide that is still pending.
    hideTimer.stop();
    // The first layout uses the present size; fitHeight() may then change the height, so the
    // children are laid out again before the window appears.
    canvasResized();
    fitHeight();
    layoutChildren();
    if (sizeOnlyRecorded) {
      sizeOnlyRecorded = false;
      XResizeWindow(toolkitDisplay, xWindow, TXWindow::width, TXWindow::height);
    }
    // placeWindow() does not set positioned itself, unlike setPosition(), so a position chosen by
    // the caller is kept and others are worked out at showing.
    if (!positioned) placeWindow();
    if (dialogFlags & AppModal)
      runModal();
    else
      show();
    if (dialogFlags & Popup) XRaiseWindow(toolkitDisplay, xWindow);
    if (dialogFlags & KeepAbove) setNetWmState(true, atomNetWmStateAbove(), None);
    // AppModal dialogs are left to runModal() and not added here as well.
    if ((dialogFlags & Modal) && !(dialogFlags & AppModal)) addModalWindow(this);
  }

  bool MuDialogTx::isShown() { return mapped; }

  void MuDialogTx::setSize(MuSize size) { TXDialog::resize(size.width, size.height); }

  void MuDialogTx::setPosition(MuPoint position) {
    positioned = true;
    TXWindow::setPosition(rfb::Point(position.x, position.y), true);
  }

  MuPoint MuDialogTx::getPosition() {
    rfb::Point p = rootPosition();
    return MuPoint(p.x, p.y);
  }

  MuPoint MuDialogTx::getPositionInDialog() { return getPosition(); }

  void MuDialogTx::setBackground(MuColour c) { style.background = wvw::Colour(c.red, c.green, c.blue); }

  void MuDialogTx::updateLayout() {
    canvasResized();
    MuDialog::updateLayout();
    layoutChildren();
  }

  void MuDialogTx::addChild(MuElement* element) {
    // The model takes the element first, then the canvas its widget; removeChild() goes the other
    // way round.
    MuDialog::addChild(element);
    canvas.addChild(MuCommonWvw::widgetOf(element));
    canvasResized();
  }

  void MuDialogTx::removeChild(MuElement* element) {
    canvas.removeChild(MuCommonWvw::widgetOf(element));
    MuDialog::removeChild(element);
    layoutChildren();
  }

  void MuDialogTx::setMinSize(MuSize size) {
    // Both sides must be positive: 200 by 0 removes the minimum altogether.
    if (size.width > 0 && size.height > 0)
      TXWindow::setMinSize(size.width, size.height);
    else
      TXWindow::setMinSize(0, 0);
  }

  // The cast matters: with several base classes the TXWindow part may have another address than
  // the object, and users of this pointer cast it straight back to TXWindow.
  void* MuDialogTx::nativeWindow() { return static_cast<TXWindow*>(this); }

  void MuDialogTx::setTitle(const char* title) { setName(title); }

  MuSize MuDialogTx::screenSize() {
    rfb::Rect area = getWorkArea();
    return MuSize(area.width(), area.height());
  }

  void MuDialogTx::focusChanged(MuElement* element) {
    // Remembered so that attached() can give the widget the focus once it is in place.
    focusWidget = element ? MuCommonWvw::widgetOf(element) : nullptr;
  }

  void MuDialogTx::configureNotify() {
    configureTime = plat::monotonicTime();
    // A pending hide starts its wait over, so it counts a full second from the latest configure
    // event.
    if (hideTimer.isRunning()) hideTimer.start(1000);
  }

  void MuDialogTx::takeFocus(Time) { notify(this, TakeFocus); }

  bool MuDialogTx::timerExpired(plat::Timer* timer) {
    if (timer != &hideTimer) return TXWParent::timerExpired(timer);
    endDialog(false);
    return false;
  }

  void MuDialogTx::deleteWindow(TXWindow*) {
    // With DisableClose the request is dropped without even a notification.
    if (dialogFlags & DisableClose) return;
    // Listeners hear of the request first, then the dialog ends at once, without the delay that
    // setShown(false) may add.
    notify(this, CloseRequest);
    endDialog(false);
  }

  // Depth-first search for the element whose own widget is w; null if w belongs to none under this
  // one.
  MuElement* MuDialogTx::elementOf(MuElement* under, wvw::Widget* w) {
    if (MuCommonWvw::widgetOf(under) == w) return under;
    auto* container = dynamic_cast<MuContainer*>(under);
    if (!container) return nullptr;
    for (int i = 0; i < container->childCount(); i++)
      if (MuElement* found = elementOf(container->childAt(i), w)) return found;
    return nullptr;
  }

  // Acts on button 0 alone. The click callback has first say; if it declines, the move callback
  // decides whether a drag may start from the element under the pointer. Presses on a widget that
  // belongs to no element never start a move.
  bool MuDialogTx::buttonDown(int button, wvw::Widget* w) {
    if (button != 0) return false;
    if (clickCallback && clickCallback->clicked(this)) return true;
    if (!moveCallback) return false;
    MuElement* element = nullptr;
    for (int i = 0; i < childCount() && !element; i++) element = elementOf(childAt(i), w);
    if (!element) return false;
    rfb::Point inWidget = w->getLastPointer();
    if (!moveCallback->canMoveFrom(this, element, MuPoint(inWidget.x, inWidget.y))) return false;
    // The window manager takes the pointer over for the move.
    XUngrabPointer(toolkitDisplay, CurrentTime);
    rfb::Point origin;
    w->getRoot(&origin);
    // The move message needs root coordinates: a widget at (400, 300) pressed at (12, 5) gives
    // (412, 305).
    rfb::Point onRoot = origin + inWidget;
    sendWmClientMessage(xWindow, atomNetWmMoveResize(), static_cast<uint32_t>(onRoot.x),
                        static_cast<uint32_t>(onRoot.y), moveDirection, moveButton,
                        sourceApplication);
    return true;
  }

  bool MuDialogTx::keyEvent(unsigned keysym, bool down, wvw::Widget*) {
    // Return and Escape act when let go, as buttons do.
    return !down && MuDialog::handleKey(keysym);
  }

  bool MuDialogTx::attached(wvw::Widget* w) {
    // The null test keeps an unset focusWidget from matching a null w.
    if (w && w == focusWidget) w->takeFocus();
    return false;
  }

  bool MuDialogTx::resized(wvw::Widget* w) {
    if (w == &canvas) canvasResized();
    return false;
  }

}
