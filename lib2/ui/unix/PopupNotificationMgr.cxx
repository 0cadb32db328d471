/*
 * Places open pop-ups in a column growing away from one corner of the work area. Pop-ups reach it
 * through the stack pointer its constructor installs; add() and remove() change the list and lay
 * the whole column out again. A timer started by each layout compares the work area with the one
 * last used and stops once the list is empty.
 */
#include "lib2/ui/unix/PopupNotificationMgr.h"

#include "lib2/ui/unix/Screen.h"

#include <algorithm>

namespace ui {

  plat::IntParameter notificationPos(
    "NotificationPos",
    "Location of notification pop-up (Auto=0, Top-Left=1, Top-Right=2, Bottom-Left=3, "
    "Bottom-Right=4)",
    0, true, nullptr, 0, 4);

  namespace {
    enum Corner { Auto, TopLeft, TopRight, BottomLeft, BottomRight };
    const int gap = 2, watchMs = 400;

    // Installed before main, so pop-ups made at any time find it.
    PopupNotificationMgr& manager = PopupNotificationMgr::instance();
  }

  PopupNotificationMgr& PopupNotificationMgr::instance() {
    static PopupNotificationMgr mgr;
    return mgr;
  }

  PopupNotificationMgr::PopupNotificationMgr() : timer(this) { PopupNotification::setStack(this); }

  PopupNotificationMgr::~PopupNotificationMgr() {
    // Another stack may have been installed since; that one is left in place.
    if (PopupNotification::stack() == this) PopupNotification::setStack(nullptr);
  }

  void PopupNotificationMgr::add(PopupNotification* popup) {
    popups.push_back(popup);
    restack();
  }

  void PopupNotificationMgr::remove(PopupNotification* popup) {
    auto it = std::find(popups.begin(), popups.end(), popup);
    if (it == popups.end()) return;
    popups.erase(it);
    if (!popups.empty()) restack();
  }

  void PopupNotificationMgr::restack() {
    workArea = screenWorkArea();
    rfb::Point screen = screenSize();
    int x1 = workArea.tl.x, y1 = workArea.tl.y, x2 = workArea.br.x, y2 = workArea.br.y;
    int corner = notificationPos;
    // Auto looks for a panel: one at the top gives the top right corner, one at the left the
    // bottom left, otherwise the bottom right.
    if (corner == Auto) corner = y1 > 0 ? TopRight : x1 > 0 ? BottomLeft : BottomRight;
    bool top = corner == TopLeft || corner == TopRight;
    bool left = corner == TopLeft || corner == BottomLeft;
    int px = left ? x1 : x2, py = top ? y1 : y2;
    // One edge at most gets the extra gap. With a work area from (0, 24) to (1920, 1080), Auto
    // starts at px 1920, py 26; a 300 x 80 pop-up goes to (1620, 26) and the next one starts at y
    // 108.
    if (y1 > 0 && top) py += gap;
    else if (x1 > 0 && left) px += gap;
    else if (y2 < screen.y && !top) py -= gap;
    else if (x2 < screen.x && !left) px -= gap;
    for (PopupNotification* p : popups) {
      int w = 0, h = 0;
      p->size(&w, &h);
      p->move(left ? px : px - w, top ? py : py - h);
      py += top ? h + gap : -(h + gap);
    }
    timer.start(watchMs);
  }

  bool PopupNotificationMgr::timerExpired(plat::Timer*) {
    if (popups.empty()) return false;
    if (screenWorkArea() != workArea) restack();
    return true;
  }

}
