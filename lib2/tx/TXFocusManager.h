#ifndef LIB2_TX_TXFOCUSMANAGER_H
#define LIB2_TX_TXFOCUSMANAGER_H

#include "lib2/tx/TXEventHandler.h"

namespace tx {

  // Moves the X input focus between the inner windows of one top-level
  // window. It sits in front of the window's event handler.
  class TXFocusManager : public TXEventHandler {
  public:
    class Child {
    public:
      virtual ~Child() {}
      virtual bool canLoseFocus() { return true; }
      virtual TXWindow* getFocusWindow() = 0;
    };

    TXFocusManager() {}

    void setWindow(TXWindow* window);
    void setDefaultChild(Child* child);
    // take false gives the focus back to the default child.
    void setFocusChild(Child* child, bool take);
    void handleEvent(TXWindow* window, XEvent* event) override;

  private:
    void focusCurrent(Time time);

    TXWindow* window = nullptr;
    TXEventHandler* chained = nullptr;
    Child* defaultChild = nullptr;
    Child* currentChild = nullptr;
  };

}

#endif
