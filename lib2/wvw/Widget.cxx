/*
 * Turns raw pointer and key input into virtual event methods and holds the state that widgets
 * share: size, visibility, focus, style and tooltip. Each event carries the widget it began at, so
 * a method that also sees events of other widgets compares w with this. The default methods offer
 * the event to the widget's own handler and then to the parent's. Painting and focus requests go
 * the other way, to the parent, and have no effect while the widget is detached.
 */
#include "lib2/wvw/Widget.h"

#include "lib1/plat/Exception.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/Keysyms.h"
#include "lib2/rfb/Region.h"
#include "lib2/wvw/Style.h"
#include "lib2/wvw/WLayout.h"
#include "lib2/wvw/WParent.h"

#include <algorithm>
#include <cstring>

namespace wvw {

  namespace {

    const unsigned XK_Tab = 0xff09, XK_Up = 0xff52, XK_Down = 0xff54;
    const unsigned XK_Shift_L = 0xffe1, XK_Shift_R = 0xffe2;
    const unsigned XK_Control_L = 0xffe3, XK_Control_R = 0xffe4;
    const unsigned XK_Alt_L = 0xffe9, XK_Alt_R = 0xffea;

    int clamp16(int v) { return std::min(32767, std::max(-32768, v)); }

  }

  // Keeps coordinates within signed 16-bit range before a region is made of them: 40000 becomes
  // 32767.
  rfb::Rect clampToRegion(const rfb::Rect& r) {
    return rfb::Rect(clamp16(r.tl.x), clamp16(r.tl.y), clamp16(r.br.x), clamp16(r.br.y));
  }

  Widget::Widget(WLayout* layout) {
    if (layout) layout->addChild(this);
  }

  Widget::~Widget() {}

  // A handler that returns true ends the event, so the parent's handler is asked only if the own
  // one is absent or declines.
  template <typename Event> bool Widget::forward(Event event) {
    if (ownHandler && event(ownHandler)) return true;
    return parentHandler && event(parentHandler);
  }

  bool Widget::pointerMove(const rfb::Point& pos, Widget* w) {
    return forward([&](WInputHandler* h) { return h->pointerMove(pos, w); });
  }

  bool Widget::buttonDown(int button, Widget* w) {
    if (button == 0 && w == this && canTakeFocus()) takeFocus();
    return forward([&](WInputHandler* h) { return h->buttonDown(button, w); });
  }

  bool Widget::buttonUp(int button, Widget* w) {
    return forward([&](WInputHandler* h) { return h->buttonUp(button, w); });
  }

  bool Widget::pointerLeave(Widget* w) {
    return forward([&](WInputHandler* h) { return h->pointerLeave(w); });
  }

  // Handlers can take a key before the defaults apply, and the defaults act only on presses meant
  // for this widget. False tells a subclass that the key is still free, as WText needs for a "c"
  // without Control.
  bool Widget::keyEvent(unsigned keysym, bool down, Widget* w) {
    if (forward([&](WInputHandler* h) { return h->keyEvent(keysym, down, w); })) return true;
    if (w != this || !down) return false;
    switch (keysym) {
    case 'C': case 'c':
    case 'V': case 'v':
      if (!isControlDown()) return false;
      // Rings the bell if nobody took the copy or paste; the key is used up either way.
      if (!(keysym == 'C' || keysym == 'c' ? copy(this) : paste(this))) bell();
      return true;
    case XK_Tab:
      if (parent) {
        if (isShiftDown()) parent->focusPrevious();
        else parent->focusNext();
      }
      return true;
    case XK_Down:
      if (parent) parent->focusNext();
      return true;
    case XK_Up:
      if (parent) parent->focusPrevious();
      return true;
    }
    return false;
  }

  bool Widget::focusChanged(bool backwards, Widget* w) {
    return forward([&](WInputHandler* h) { return h->focusChanged(backwards, w); });
  }

  bool Widget::activated(Widget* w) {
    return forward([&](WInputHandler* h) { return h->activated(w); });
  }

  bool Widget::valueChanged(Widget* w) {
    return forward([&](WInputHandler* h) { return h->valueChanged(w); });
  }

  bool Widget::visibilityChanged(Widget* w) {
    return forward([&](WInputHandler* h) { return h->visibilityChanged(w); });
  }

  bool Widget::attached(Widget* w) {
    return forward([&](WInputHandler* h) { return h->attached(w); });
  }

  bool Widget::detached(Widget* w) {
    return forward([&](WInputHandler* h) { return h->detached(w); });
  }

  bool Widget::enabledChanged(Widget* w) {
    return forward([&](WInputHandler* h) { return h->enabledChanged(w); });
  }

  bool Widget::resized(Widget* w) {
    return forward([&](WInputHandler* h) { return h->resized(w); });
  }

  bool Widget::paste(Widget* w) {
    return forward([&](WInputHandler* h) { return h->paste(w); });
  }

  bool Widget::copy(Widget* w) {
    return forward([&](WInputHandler* h) { return h->copy(w); });
  }

  void Widget::styleChanged() { invalidate(); }

  void Widget::attach(WParent* p, WInputHandler* handler) {
    parent = p;
    parentHandler = handler;
    // The parent has to be set by now, or the request to repaint would go nowhere.
    invalidate();
    attached(this);
  }

  void Widget::detach() {
    // Sent while parent and handler are still set, since the event travels through that handler.
    detached(this);
    parent = nullptr;
    parentHandler = nullptr;
  }

  void Widget::pointerEvent(const rfb::Point& pos, int mask) {
    if (pos != lastPointer) {
      // During the move event lastPointer still holds the previous place; the button events below
      // find the new one in it.
      pointerMove(pos, this);
      lastPointer = pos;
    }
    mask &= 0xff;
    if (mask == buttonMask) return;
    int old = buttonMask;
    buttonMask = mask;
    for (int i = 0; i < 8; i++) {
      int bit = 1 << i;
      // Reports each button that changed, lowest first. From mask 1 to mask 4 the changed bits are
      // 5, which gives a release of button 0 and then a press of button 2.
      if ((old ^ mask) & bit) {
        if (mask & bit) buttonDown(i, this);
        else buttonUp(i, this);
      }
    }
  }

  // Buttons still held are forgotten without a buttonUp, so a subclass that tracks a drag has to
  // end it in pointerLeave, as WText does.
  void Widget::pointerLeft() {
    pointerLeave(this);
    buttonMask = 0;
  }

  void Widget::keyPress(unsigned keysym, bool down) {
    keyEvent(rfb::canonicalKeysym(keysym), down, this);
  }

  void Widget::invalidate() { invalidateRegion(rfb::Region(clampToRegion(getRect()))); }

  void Widget::invalidateRegion(const rfb::Region& region) {
    // An invisible widget asks for no repaint. setVisible depends on this for the order of its
    // steps.
    if (parent && visible) parent->invalidate(this, region);
  }

  void Widget::bell() {
    if (parent && visible) parent->bell(this);
  }

  void Widget::setSize(int w, int h) {
    if (w == width_ && h == height_) return;
    bool oldSet = width_ > 0 && height_ > 0;
    bool newSet = w > 0 && h > 0;
    rfb::Rect area;
    // Covers the old and the new extent, so that both uncovered and added parts are drawn: going
    // from 100 by 20 to 80 by 30 repaints 100 by 30. A size without area adds nothing.
    if (oldSet && newSet) area = rfb::Rect(0, 0, std::max(w, width_), std::max(h, height_));
    else if (oldSet) area = getRect();
    else if (newSet) area = rfb::Rect(0, 0, w, h);
    width_ = w;
    height_ = h;
    if (!area.is_empty()) invalidateRegion(rfb::Region(clampToRegion(area)));
    // Comes after the new size is stored, because handlers such as a viewport's layout read it.
    resized(this);
  }

  int Widget::getPreferredWidth() { return getPreferredSize().x; }

  int Widget::getPreferredHeight(int) { return getPreferredSize().y; }

  void Widget::setVisible(bool v) {
    if (v == visible) return;
    // Hiding repaints while the widget still counts as visible, so that
    // the parent draws the area without it.
    invalidate();
    // Asked before the change. The focus is moved on only after visible is false, when
    // canTakeFocus already refuses this widget.
    bool focused = hasFocus();
    visible = v;
    if (v) invalidate();
    if (!v && focused && parent) parent->focusNext();
    visibilityChanged(this);
  }

  bool Widget::canTakeFocus() { return enabled && visible; }

  // Passes the focus on like setVisible, but asks for no repaint; a subclass that looks different
  // when disabled does so in enabledChanged.
  void Widget::setEnabled(bool e) {
    if (e == enabled) return;
    bool focused = hasFocus();
    enabled = e;
    if (!e && focused && parent) parent->focusNext();
    enabledChanged(this);
  }

  void Widget::setInputHandler(WInputHandler* handler) { ownHandler = handler; }

  bool Widget::isKeyPressed(unsigned keysym) { return parent && parent->isKeyPressed(keysym); }

  // Only the pointer is kept, so the style must live as long as it is in use here. Null goes back
  // to the inherited style.
  void Widget::setStyle(Style* style) {
    ownStyle = style;
    styleChanged();
  }

  // The own style wins, then the parent's, then the default, so a style set on a container can
  // reach the widgets inside it.
  Style* Widget::getStyle() {
    if (ownStyle) return ownStyle;
    if (parent) {
      if (Style* s = parent->getStyle()) return s;
    }
    return getDefaultStyle();
  }

  void Widget::setTooltip(const char* text) {
    const char* current = tooltip.get();
    // Also covers null for null. Past the next line the texts differ or just one of them is null.
    if (current == text) return;
    if (current && text && strcmp(current, text) == 0) return;
    tooltip = plat::String(text);
  }

  void Widget::setPosition(const rfb::Point& p) {
    // The layout keeps the positions of its children, so a widget outside a layout has none to set
    // or ask for.
    PLAT_ASSERT(parentLayout);
    parentLayout->moveChild(this, p);
  }

  rfb::Point Widget::getPosition() {
    PLAT_ASSERT(parentLayout);
    return parentLayout->getChildPosition(this);
  }

  bool Widget::hasFocus() { return parent && parent->isFocused(this); }

  void Widget::takeFocus() {
    if (parent) parent->setFocus(this);
  }

  // Climbs to the outermost layout, whose parent supplies the first origin, and adds one position
  // per level on the way back. A child at (5, 5) in a layout at (10, 20) gets (15, 25) if that
  // first origin is (0, 0).
  WRoot* Widget::getRoot(rfb::Point* origin) {
    if (parentLayout) {
      WRoot* root = parentLayout->Widget::getRoot(origin);
      if (origin) *origin = *origin + getPosition();
      return root;
    }
    PLAT_ASSERT(parent);
    return parent->getRoot(origin);
  }

  // Goes through root coordinates, so both widgets must be under the same root. With origins (15,
  // 25) and (100, 0), the point (1, 1) becomes (-84, 26).
  rfb::Point Widget::translateTo(const rfb::Point& p, Widget* other) {
    rfb::Point mine, theirs;
    WRoot* myRoot = getRoot(&mine);
    WRoot* theirRoot = other->getRoot(&theirs);
    PLAT_ASSERT(myRoot && myRoot == theirRoot);
    return p + mine - theirs;
  }

  bool Widget::isShiftDown() { return isKeyPressed(XK_Shift_L) || isKeyPressed(XK_Shift_R); }

  bool Widget::isControlDown() {
    return isKeyPressed(XK_Control_L) || isKeyPressed(XK_Control_R);
  }

  bool Widget::isAltDown() { return isKeyPressed(XK_Alt_L) || isKeyPressed(XK_Alt_R); }

  uint32_t Widget::pixel(const rfb::FullFramePixelBuffer* pb, const Colour& c) {
    return pixelFromColour(c, pb);
  }

  void Widget::paintOutline(rfb::FullFramePixelBuffer* pb, const rfb::Rect& r, bool rounded) {
    uint32_t p = pixel(pb, getStyle()->outline);
    if (rounded) pb->drawRoundedRect(r, 3, p);
    else pb->drawRect(r, p, 1);
  }

  // Draws two nested outlines, the inner one a pixel further in with a radius smaller by one, so
  // that the corners run parallel. A pill of width 16 gets radii 8 and 7. Swapping the colours
  // turns a raised edge into a sunken one, as WText uses for its field.
  void Widget::paintBevel(rfb::FullFramePixelBuffer* pb, const rfb::Rect& r, bool swapped,
                          bool pill) {
    Style* s = getStyle();
    uint32_t light = pixel(pb, s->bevelLight), dark = pixel(pb, s->bevelDark);
    int outer = pill ? r.width() / 2 : 3;
    int inner = pill ? outer - 1 : 2;
    rfb::Rect inset(r.tl.x + 1, r.tl.y + 1, r.br.x - 1, r.br.y - 1);
    pb->drawRoundedRect(inset, inner, swapped ? light : dark);
    pb->drawRoundedRect(r, outer, swapped ? dark : light);
  }

}
