/*
 * Shows a strip with a text and a close icon in an X window of its own inside the session's
 * top-level window. setText fills and lays out the widgets and starts a timer; when that expires,
 * the window is made visible and the hider takes over for the given timeout. The hider works
 * through move, size, parentSize and shownChanged, and a click ends the showing early.
 */
#include "libs/cmisc/tx/SecurityNotification.h"

#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"

namespace cmisc {

  SecurityNotification::SecurityNotification(TXWindow* topLevel_)
    : hider(ui::AutoHider::Bottom, 0, this), root(false), style(*wvw::getDefaultStyle()),
      label("", 1), topLevel(topLevel_), host(&root, nullptr, true), timer(this), timeout(0) {
    hider.setWidget(this);
    label.setTransparent(true);
    root.setInputHandler(this);
    // From here on the strip is a child of the top-level window, so the coordinates given to move
    // are relative to that window.
    XReparentWindow(toolkitDisplay, host.xWindow, topLevel->xWindow, 0, 0);
  }

  SecurityNotification::~SecurityNotification() {
    // The timer and the hider both point back at this object, so both are detached before the
    // members are destroyed.
    timer.stop();
    hider.setWidget(nullptr);
  }

  void SecurityNotification::setText(const char* texture, const char* text, int timeoutMs) {
    background.tiled = true;
    background.setImage(texture);
    closeIcon.setImage("security_bar_close");
    font = qnutil::Font::get("helv16");
    style.font = font.get();
    style.text = wvw::Colour(255, 255, 255);
    label.setStyle(&style);
    label.setTransparent(true);
    root.addChild(&background);
    root.addChild(&closeIcon);
    root.addChild(&label);
    label.setText(text);
    layout();
    timeout = timeoutMs;
    // A zero delay leaves the showing to the main loop instead of doing it inside this call.
    timer.start(0);
  }

  void SecurityNotification::layout() {
    rfb::PixelBuffer* tile = background.getShown();
    // The tile image sets the strip's height, 0 if there is none. With a width of 800 and a height
    // of 24 the close icon is a 24 by 24 square at x 776.
    int h = tile ? tile->height() : 0;
    int w = topLevel->width;
    root.setSize(w, h);
    background.setPosition(rfb::Point(0, 0));
    background.setSize(w, h);
    label.setPosition(rfb::Point(0, 0));
    label.setSize(w, h);
    closeIcon.setPosition(rfb::Point(w - h, 0));
    closeIcon.setSize(h, h);
    host.resizeToWidget();
  }

  void SecurityNotification::move(int x, int y) {
    XMoveWindow(toolkitDisplay, host.xWindow, x, y);
  }

  void SecurityNotification::size(int* width, int* height) {
    *width = host.width;
    *height = host.height;
  }

  void SecurityNotification::parentSize(int* width, int* height) {
    *width = topLevel->width;
    *height = topLevel->height;
  }

  void SecurityNotification::shownChanged(bool sliding, bool shown) {
    // The window stays visible while it slides out and is hidden once the movement has ended.
    if (!sliding && !shown) host.setVisible(false);
  }

  bool SecurityNotification::buttonUp(int, wvw::Widget*) {
    hider.setShown(false);
    return true;
  }

  bool SecurityNotification::timerExpired(plat::Timer*) {
    host.setVisible(true);
    hider.showFor(timeout);
    return false;
  }

}
