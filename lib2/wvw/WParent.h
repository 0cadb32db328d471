#ifndef LIB2_WVW_WPARENT_H
#define LIB2_WVW_WPARENT_H

#include "lib1/plat/String.h"
#include "lib2/rfb/Rect.h"

namespace rfb { class Region; }

namespace wvw {

  class Widget;
  class WRoot;
  struct Style;

  // What a container or host window does for its children.
  class WParent {
  public:
    virtual ~WParent() {}
    // region is in the child's coordinates
    virtual void invalidate(Widget* child, const rfb::Region& region) = 0;
    virtual void bell(Widget* child) = 0;
    virtual void setFocus(Widget* child) = 0;
    virtual bool isFocused(Widget* child) = 0;
    virtual bool focusNext() = 0;
    virtual bool focusPrevious() = 0;
    virtual bool isKeyPressed(unsigned keysym) = 0;
    // Never null.
    virtual plat::String getClipboardText() = 0;
    virtual void setClipboardText(const char* text) = 0;
    virtual Style* getStyle() { return nullptr; }
    // origin: where the parent lies on the screen
    virtual WRoot* getRoot(rfb::Point* origin) { (void)origin; return nullptr; }
  };

}

#endif
