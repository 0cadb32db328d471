/*
 * Gives widgets and their owners one interface for events, with a default for each so that a class
 * overrides only those it handles. One handler can serve several widgets: overrides compare w with
 * this, or with a known child as WEditMenu::activated does, to tell which events concern them.
 */
#ifndef LIB2_WVW_WINPUTHANDLER_H
#define LIB2_WVW_WINPUTHANDLER_H

#include "lib2/rfb/Rect.h"

namespace wvw {

  // Only pointers to it are used here, so the declaration is enough.
  class Widget;

  // The events of a widget tree. Each names the widget where it began and
  // answers whether it was consumed; nothing is consumed by default.
  class WInputHandler {
  public:
    // Virtual, so that deleting through this type runs the derived destructor.
    virtual ~WInputHandler() {}
    virtual bool pointerMove(const rfb::Point& pos, Widget* w) { (void)pos; (void)w; return false; }
    virtual bool buttonDown(int button, Widget* w) { (void)button; (void)w; return false; }
    virtual bool buttonUp(int button, Widget* w) { (void)button; (void)w; return false; }
    virtual bool pointerLeave(Widget* w) { (void)w; return false; }
    // Carries both press and release; down tells them apart.
    virtual bool keyEvent(unsigned keysym, bool down, Widget* w) {
      (void)keysym; (void)down; (void)w;
      return false;
    }
    virtual bool focusChanged(bool backwards, Widget* w) { (void)backwards; (void)w; return false; }
    virtual bool activated(Widget* w) { (void)w; return false; }
    virtual bool valueChanged(Widget* w) { (void)w; return false; }
    virtual bool visibilityChanged(Widget* w) { (void)w; return false; }
    virtual bool attached(Widget* w) { (void)w; return false; }
    virtual bool detached(Widget* w) { (void)w; return false; }
    virtual bool enabledChanged(Widget* w) { (void)w; return false; }
    virtual bool resized(Widget* w) { (void)w; return false; }
    virtual bool paste(Widget* w) { (void)w; return false; }
    virtual bool copy(Widget* w) { (void)w; return false; }
  };

}

#endif
