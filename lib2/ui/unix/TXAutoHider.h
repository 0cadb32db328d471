#ifndef LIB2_UI_UNIX_TXAUTOHIDER_H
#define LIB2_UI_UNIX_TXAUTOHIDER_H

#include "lib2/tx/TXEventHandler.h"
#include "lib2/ui/AutoHider.h"

class TXWindow;

namespace ui {

  // Slides one panel window inside a parent window: the pointer entering
  // the panel brings it in; entering the rest of the parent sends it out.
  class TXAutoHider : public AutoHider, public AutoHider::Widget, public TXEventHandler {
  public:
    TXAutoHider(int edge, int visiblePart, AutoHider::Callback* callback);
    ~TXAutoHider() override;

    void setWindow(TXWindow* win_);
    // Reparents the panel into the parent at (0, 0) and places it.
    void setParent(TXWindow* parent_);
    // Whether leaving the panel towards the outside of the parent (a title
    // bar, another window) also sends it out; by default it stays in.
    void setHideWhenLeftOutwards(bool hide) { hideOutwards = hide; }

    void move(int x, int y) override;
    void size(int* width, int* height) override;
    void parentSize(int* width, int* height) override;

    void handleEvent(TXWindow* window, XEvent* event) override;

  private:
    TXWindow* win = nullptr;
    TXWindow* parent = nullptr;
    TXEventHandler* winHandler = nullptr;
    TXEventHandler* parentHandler = nullptr;
    int x = 0, y = 0;
    bool hideOutwards = false;
  };

}

#endif
