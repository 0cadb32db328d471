#ifndef LIB2_TX_TXWPARENT_H
#define LIB2_TX_TXWPARENT_H

#include "lib1/plat/Timer.h"
#include "lib2/rfb/Region.h"
#include "lib2/tx/TXImage.h"
#include "lib2/tx/TXWindow.h"
#include "lib2/wvw/WInputHandler.h"
#include "lib2/wvw/WParent.h"

#include <map>
#include <memory>

namespace wvw { class Widget; class WTooltip; }

namespace tx {

  // The X window hosting one widget tree: the only place where widgets
  // meet X. The widgets paint into an image of the window's size, their
  // repaints are gathered and put on the screen every 10 ms, and X input
  // becomes widget events.
  class TXWParent : public TXWindow,
                    public wvw::WParent,
                    public TXEventHandler,
                    public wvw::WInputHandler,
                    public plat::Timer::Callback {
  public:
    TXWParent(wvw::Widget* root, TXWindow* parent = nullptr, bool overrideRedirect = false);
    ~TXWParent() override;

    void resizeNotify() override;
    virtual void setWidget(wvw::Widget* widget);

    void invalidate(wvw::Widget* child, const rfb::Region& region) override;
    void bell(wvw::Widget* child) override;
    void setFocus(wvw::Widget* child) override;
    bool isFocused(wvw::Widget* child) override;
    bool focusNext() override;
    bool focusPrevious() override;
    bool isKeyPressed(unsigned keysym) override;
    plat::String getClipboardText() override;
    void setClipboardText(const char* text) override;
    wvw::WRoot* getRoot(rfb::Point* origin) override;

    void handleEvent(TXWindow* window, XEvent* event) override;
    // A move no widget consumed places the tooltip of the widget under the
    // pointer; it shows once the pointer has rested there for 500 ms.
    bool pointerMove(const rfb::Point& pos, wvw::Widget* w) override;
    bool pointerLeave(wvw::Widget* w) override;
    bool timerExpired(plat::Timer* timer) override;

    void setVisible(bool visible);
    void resizeToWidget();
    void repaint();
    void hideTooltip();
    // While set, key and pointer input from X does not reach the widgets;
    // a tooltip showing goes first.
    void ignoreInput(bool flag);
    bool isIgnoringInput() const { return inputIgnored; }

    wvw::Widget* getWidget() const { return rootWidget; }
    wvw::WTooltip* getTooltip() const { return tooltip.get(); }
    bool hasImage() const { return image != nullptr; }

  protected:
    void updateImage();

  private:
    void handleKey(XKeyEvent* event);
    void passKey(unsigned keycode, unsigned keysym, bool down);
    void sendPointerEvent(int x, int y, int mask);
    void paintRect(const rfb::Rect& r);

    std::unique_ptr<TXImage> image;
    wvw::Widget* rootWidget = nullptr;  // not owned
    std::map<unsigned, unsigned> pressedKeys;  // keycode to keysym
    rfb::Region damage;
    plat::Timer repaintTimer;
    std::unique_ptr<wvw::WTooltip> tooltip;
    plat::Timer tooltipTimer;
    bool inputIgnored = false;
  };

}

#endif
