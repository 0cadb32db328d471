#ifndef LIB2_UI_UNIX_POPUPNOTIFICATIONMGR_H
#define LIB2_UI_UNIX_POPUPNOTIFICATIONMGR_H

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Timer.h"
#include "lib2/rfb/Rect.h"
#include "lib2/ui/PopupNotification.h"

#include <vector>

namespace ui {

  extern plat::IntParameter notificationPos;

  // Stacks the open pop-up notifications from one corner of the work area
  // in the order they came, clear of panels, and stacks them again when
  // the work area changes. The process's one instance installs itself as
  // the pop-ups' stack.
  class PopupNotificationMgr : public PopupNotification::Stack, public plat::Timer::Callback {
  public:
    PopupNotificationMgr();
    ~PopupNotificationMgr() override;

    void add(PopupNotification* popup) override;
    void remove(PopupNotification* popup) override;
    void restack();
    // Every 400 ms while a pop-up is open: a changed work area restacks.
    bool timerExpired(plat::Timer* timer) override;

    static PopupNotificationMgr& instance();

  private:
    std::vector<PopupNotification*> popups;  // not owned
    plat::Timer timer;
    rfb::Rect workArea;
  };

}

#endif
