/*
 * Keeps children in one ordered list that serves several purposes: painting runs forwards, so
 * later children lie on top, the pointer search runs backwards to find the topmost first, and
 * focus steps follow the same order. Child positions are relative to the layout, so they are
 * subtracted from pointer positions and added to repaint areas. Focus and grab are each a single
 * pointer to a child, which removeChild must clear. Requests that the layout can't answer itself
 * climb to its parent, and do nothing or give an empty answer when there is none.
 */
#include "lib2/wvw/WLayout.h"

#include "lib1/plat/Exception.h"
#include "lib2/rfb/FullFramePixelBuffer.h"
#include "lib2/rfb/Region.h"

#include <algorithm>

namespace wvw {

  WLayout::WLayout(bool route) : routePointer(route) {}

  // Children are not owned; embedded ones are already gone here.
  WLayout::~WLayout() {}

  std::vector<WLayout::Entry>::iterator WLayout::find(Widget* w) {
    return std::find_if(children.begin(), children.end(),
                        [w](const Entry& e) { return e.widget == w; });
  }

  void WLayout::addChild(Widget* child, Widget* before) {
    insertChild(child, rfb::Point(0, 0), before);
  }

  // When before is null or not a child, find gives the end and the child goes last. A layout
  // without a parent only lists the child; attach connects it later.
  void WLayout::insertChild(Widget* child, const rfb::Point& pos, Widget* before) {
    children.insert(find(before), Entry{child, pos});
    child->setParentLayout(this);
    if (parent) {
      attachedChildren.insert(child);
      child->attach(this, this);
    }
  }

  void WLayout::addChildRect(Widget* child, const rfb::Rect& r, Widget* before) {
    insertChild(child, r.tl, before);
    child->setSize(r.width(), r.height());
  }

  // Focus moves on while the child is still listed, because stepFocus starts from its place in the
  // list.
  void WLayout::removeChild(Widget* child) {
    if (child == focusChild) {
      if (!focusNext()) setFocusChild(nullptr, true);
      // focusNext can succeed by moving the focus elsewhere in the parent, so the pointer to the
      // departing child is cleared here if it is still set.
      if (child == focusChild) focusChild = nullptr;
    }
    if (child == grabChild) grabChild = nullptr;
    child->setParentLayout(nullptr);
    auto it = find(child);
    if (it == children.end()) return;
    // Read before the erase, since getChildRect asserts that the child is listed.
    rfb::Rect old = getChildRect(child);
    children.erase(it);
    if (attachedChildren.erase(child)) {
      child->detach();
      invalidateRegion(rfb::Region(clampToRegion(old)));
    }
  }

  // Repaints the union of the old and new places, so nothing of the child stays behind where it
  // was.
  void WLayout::moveChild(Widget* child, const rfb::Point& pos) {
    auto i = find(child);
    PLAT_ASSERT(i != children.end());
    if (i->pos == pos) return;
    rfb::Point size(child->width(), child->height());
    rfb::Region area(clampToRegion(rfb::Rect(i->pos, i->pos + size)));
    area.setUnion(area, rfb::Region(clampToRegion(rfb::Rect(pos, pos + size))));
    i->pos = pos;
    invalidateRegion(area);
  }

  void WLayout::setChildRect(Widget* child, const rfb::Rect& r) {
    moveChild(child, r.tl);
    child->setSize(r.width(), r.height());
  }

  rfb::Point WLayout::getChildPosition(Widget* child) {
    auto i = find(child);
    PLAT_ASSERT(i != children.end());
    return i->pos;
  }

  rfb::Rect WLayout::getChildRect(Widget* child) {
    rfb::Point p = getChildPosition(child);
    return rfb::Rect(p, p + rfb::Point(child->width(), child->height()));
  }

  // Moves the children so that their common bounding box starts at margin on both axes, ignoring
  // empty ones. A box from (10, 20) to (50, 40) with margin 4 grows to (6, 16) to (54, 44); the
  // child at (10, 20) lands on (4, 4) and the layout becomes 48 by 28.
  void WLayout::shrinkToFit(int margin) {
    rfb::Rect box;
    bool any = false;
    for (const Entry& e : children) {
      rfb::Rect r(e.pos, e.pos + rfb::Point(e.widget->width(), e.widget->height()));
      if (r.is_empty()) continue;
      box = any ? rfb::Rect(std::min(box.tl.x, r.tl.x), std::min(box.tl.y, r.tl.y),
                            std::max(box.br.x, r.br.x), std::max(box.br.y, r.br.y))
                : r;
      any = true;
    }
    box = rfb::Rect(box.tl.x - margin, box.tl.y - margin, box.br.x + margin, box.br.y + margin);
    if (box.tl != rfb::Point(0, 0))
      for (Entry& e : children) e.pos = e.pos - box.tl;
    setSize(box.width(), box.height());
  }

  // The parent is asked first, so that this layout holds the focus before its child does. That
  // call can itself pick a child through focusChanged, which is why old is read after it.
  // focusChild changes before either widget is told, so both see the new state when they ask
  // isFocused.
  void WLayout::setFocusChild(Widget* child, bool backwards) {
    if (isFocused(child)) return;
    if (child && !child->canTakeFocus()) return;
    if (child && parent) parent->setFocus(this);
    Widget* old = focusChild;
    focusChild = child;
    if (old && old != child) old->focusChanged(backwards, old);
    if (child) child->focusChanged(backwards, child);
  }

  void WLayout::focusFirstChild(bool backwards) {
    auto take = [&](Widget* w) {
      if (!w->canTakeFocus()) return false;
      setFocusChild(w, backwards);
      return true;
    };
    if (backwards) {
      for (auto i = children.rbegin(); i != children.rend(); ++i)
        if (take(i->widget)) return;
    } else {
      for (Entry& e : children)
        if (take(e.widget)) return;
    }
  }

  // On gaining focus a remembered child that can no longer take it is replaced, and with none
  // remembered the first child is chosen, or the last when going backwards. On losing it the child
  // is told and forgotten.
  bool WLayout::focusChanged(bool backwards, Widget* w) {
    if (w == this) {
      if (hasFocus()) {
        if (focusChild && !focusChild->canTakeFocus()) focusNext();
        if (!focusChild) focusFirstChild(backwards);
      } else if (focusChild) {
        setFocusChild(nullptr, backwards);
      }
    }
    return Widget::focusChanged(backwards, w);
  }

  // Walks the list from the focused child. At an end the parent may take the focus further; if it
  // declines, the walk wraps round. With three children and the last focused, a forward step asks
  // the parent and then tries the first. Back at the start, the focus stays and false is returned,
  // or it is dropped if that child can no longer hold it.
  bool WLayout::stepFocus(bool forwards) {
    auto start = find(focusChild);
    if (!focusChild || start == children.end()) return false;
    int n = static_cast<int>(children.size());
    int from = static_cast<int>(start - children.begin());
    int i = from;
    for (;;) {
      i += forwards ? 1 : -1;
      if (i == n || i < 0) {
        if (parent && (forwards ? parent->focusNext() : parent->focusPrevious())) return true;
        i = forwards ? 0 : n - 1;
      }
      Widget* w = children[i].widget;
      if (i == from) {
        if (w->canTakeFocus()) return false;
        setFocusChild(nullptr, false);
        return true;
      }
      if (w->canTakeFocus()) {
        setFocusChild(w, !forwards);
        return true;
      }
    }
  }

  bool WLayout::focusNext() { return stepFocus(true); }

  bool WLayout::focusPrevious() { return stepFocus(false); }

  void WLayout::setFocus(Widget* child) { setFocusChild(child, false); }

  bool WLayout::isFocused(Widget* child) { return hasFocus() && child == focusChild; }

  void WLayout::keyPress(unsigned keysym, bool down) {
    if (focusChild) focusChild->keyPress(keysym, down);
    else keyEvent(keysym, down, this);
  }

  void WLayout::pointerEvent(const rfb::Point& pos, int mask) {
    if (!routePointer) {
      Widget::pointerEvent(pos, mask);
      return;
    }
    mask &= 0xff;
    Widget* previous = nullptr;
    Widget* target = nullptr;
    // With no button down the grab ends, and the event goes to whatever lies under the pointer
    // now. The former grabber counts as previous, so it is told that the pointer left if it isn't
    // the target.
    if (mask == 0) {
      previous = grabChild;
      grabChild = nullptr;
    }
    bool grabbed = grabChild != nullptr;
    if (grabbed) previous = target = grabChild;
    rfb::Point relative;
    bool placed = false;
    for (auto i = children.rbegin(); i != children.rend(); ++i) {
      Widget* w = i->widget;
      if (!w->isEnabled() || !w->isVisible()) continue;
      rfb::Rect r(i->pos, i->pos + rfb::Point(w->width(), w->height()));
      // Without a grab, the previous child is worked out from the last pointer position.
      if (!previous && r.contains(lastPointer)) previous = w;
      if (!target && r.contains(pos)) target = w;
      if (w == target && !placed) {
        relative = pos - i->pos;
        placed = true;
      }
    }
    // The child under a press receives the following events until the buttons are up, even outside
    // its rectangle.
    if (mask && !grabbed) grabChild = target;
    if (previous && previous != target) previous->pointerLeft();
    if (target) target->pointerEvent(relative, mask);
    else Widget::pointerEvent(pos, mask);
    lastPointer = pos;
    buttonMask = mask;
  }

  void WLayout::pointerLeft() {
    if (routePointer) {
      if (grabChild) {
        Widget* g = grabChild;
        grabChild = nullptr;
        g->pointerLeft();
      } else {
        // The loop overwrites under, so the last match, the topmost child, is told.
        Widget* under = nullptr;
        for (const Entry& e : children) {
          Widget* w = e.widget;
          rfb::Rect r(e.pos, e.pos + rfb::Point(w->width(), w->height()));
          if (w->isEnabled() && r.contains(lastPointer)) under = w;
        }
        if (under) under->pointerLeft();
      }
    }
    Widget::pointerLeft();
  }

  void WLayout::paint(rfb::FullFramePixelBuffer* pb) {
    for (const Entry& e : children) {
      Widget* w = e.widget;
      if (!w->isVisible()) continue;
      rfb::Rect r = rfb::Rect(e.pos, e.pos + rfb::Point(w->width(), w->height()))
                      .intersect(pb->getRect());
      if (r.is_empty()) continue;
      // The view covers just the visible part, and its origin is moved so the child still draws
      // from its own (0, 0). A child at x -5 is clipped at 0, and the view then starts at the
      // child's x 5.
      rfb::FullFramePixelBuffer view(*pb, r);
      view.moveOrigin(r.tl - e.pos);
      w->paint(&view);
    }
  }

  // Measures from the layout's own corner to the furthest edges of non-empty children, using their
  // current sizes, so space before the first child counts.
  rfb::Point WLayout::getPreferredSize() {
    rfb::Point br;
    for (const Entry& e : children) {
      if (e.widget->width() <= 0 || e.widget->height() <= 0) continue;
      br.x = std::max(br.x, e.pos.x + e.widget->width());
      br.y = std::max(br.y, e.pos.y + e.widget->height());
    }
    return br;
  }

  bool WLayout::canTakeFocus() {
    if (!enabled || !visible) return false;
    for (const Entry& e : children)
      if (e.widget->canTakeFocus()) return true;
    return false;
  }

  // The layout is attached first, so its parent is in place when the children attach to it.
  void WLayout::attach(WParent* p, WInputHandler* handler) {
    Widget::attach(p, handler);
    for (const Entry& e : children) {
      attachedChildren.insert(e.widget);
      e.widget->attach(this, this);
    }
  }

  // The set is emptied into a local one before the loop, so changes to attachedChildren during a
  // child's detach can't disturb the iteration.
  void WLayout::detach() {
    std::set<Widget*> was;
    was.swap(attachedChildren);
    for (Widget* w : was) w->detach();
    Widget::detach();
  }

  void WLayout::styleChanged() {
    for (const Entry& e : children) e.widget->styleChanged();
  }

  // Ignores requests from unlisted children or while there is no parent.
  void WLayout::invalidate(Widget* child, const rfb::Region& region) {
    if (!parent) return;
    auto i = find(child);
    if (i == children.end()) return;
    rfb::Region moved(region);
    moved.translate(i->pos);
    invalidateRegion(moved);
  }

  void WLayout::bell(Widget*) { bell(); }

  void WLayout::bell() {
    if (parent) parent->bell(this);
  }

  bool WLayout::isKeyPressed(unsigned keysym) { return parent && parent->isKeyPressed(keysym); }

  plat::String WLayout::getClipboardText() {
    return parent ? parent->getClipboardText() : plat::String("");
  }

  void WLayout::setClipboardText(const char* text) {
    if (parent) parent->setClipboardText(text);
  }

  Style* WLayout::getStyle() { return Widget::getStyle(); }

}
