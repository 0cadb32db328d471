/*
 * Declares a container that is a widget to its parent and a parent to its children, so layouts can
 * be nested. Events, painting and style changes go down the tree, while repaints, focus steps,
 * bells and clipboard requests go up through the WParent side. Children are held by plain pointers
 * and are not deleted here.
 */
#ifndef LIB2_WVW_WLAYOUT_H
#define LIB2_WVW_WLAYOUT_H

#include "lib2/wvw/WParent.h"
#include "lib2/wvw/Widget.h"

#include <set>
#include <vector>

namespace wvw {

  // A widget holding children at positions its builder chooses. It attaches
  // them with itself, passes their repaints up, paints them clipped, routes
  // the pointer (when asked to) and moves the focus between them.
  class WLayout : public Widget, public WParent {
  public:
    explicit WLayout(bool routePointer);
    ~WLayout() override;

    bool focusChanged(bool backwards, Widget* w) override;
    void styleChanged() override;
    void attach(WParent* parent, WInputHandler* parentHandler) override;
    void detach() override;
    void pointerEvent(const rfb::Point& pos, int mask) override;
    void pointerLeft() override;
    void keyPress(unsigned keysym, bool down) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    void bell() override;
    rfb::Point getPreferredSize() override;
    bool canTakeFocus() override;
    bool isKeyPressed(unsigned keysym) override;

    void invalidate(Widget* child, const rfb::Region& region) override;
    void bell(Widget* child) override;
    void setFocus(Widget* child) override;
    bool isFocused(Widget* child) override;
    bool focusNext() override;
    bool focusPrevious() override;
    plat::String getClipboardText() override;
    void setClipboardText(const char* text) override;
    Style* getStyle() override;

    virtual void addChild(Widget* child, Widget* before = nullptr);
    virtual void insertChild(Widget* child, const rfb::Point& pos, Widget* before = nullptr);
    virtual void addChildRect(Widget* child, const rfb::Rect& r, Widget* before = nullptr);
    virtual void removeChild(Widget* child);
    virtual void moveChild(Widget* child, const rfb::Point& pos);
    virtual void setChildRect(Widget* child, const rfb::Rect& r);
    virtual rfb::Point getChildPosition(Widget* child);
    virtual rfb::Rect getChildRect(Widget* child);
    virtual void shrinkToFit(int margin);

    // Does nothing for a child that can't take the focus; null clears it.
    void setFocusChild(Widget* child, bool backwards);
    void focusFirstChild(bool backwards);
    Widget* getFocusChild() const { return focusChild; }
    int childCount() const { return static_cast<int>(children.size()); }
    // The index isn't checked: it must be from 0 to childCount() - 1.
    Widget* child(int i) const { return children[i].widget; }

    using Widget::invalidate;

  private:
    // The position is relative to the layout's corner; the size is kept by the widget.
    struct Entry {
      Widget* widget;
      rfb::Point pos;
    };
    std::vector<Entry>::iterator find(Widget* w);
    bool stepFocus(bool forwards);

    std::vector<Entry> children;
    // Children that have been attached and not yet detached; removeChild detaches and repaints
    // only for these.
    std::set<Widget*> attachedChildren;
    Widget* focusChild = nullptr;
    // The child that receives pointer events while a button is held, null otherwise or when the
    // press hit no child.
    Widget* grabChild = nullptr;
    bool routePointer;
  };

}

#endif
