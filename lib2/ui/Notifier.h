#ifndef LIB2_UI_NOTIFIER_H
#define LIB2_UI_NOTIFIER_H

#include "lib2/ui/PopupNotification.h"

#include <memory>

namespace ui {

  // Shows short notifications; each stays until its last handle goes.
  class Notifier {
  public:
    enum Reason { Clicked = 0, TimedOut = 2, Cancelled = 3 };

    typedef std::shared_ptr<PopupNotification> Notification;

    class Callback {
    public:
      virtual ~Callback() {}
      // After Clicked, true keeps the callback for later clicks; otherwise
      // it is not called again.
      virtual bool notificationEvent(PopupNotification* notification, int reason) = 0;
    };

    virtual ~Notifier() {}
    // A timeout of 0 never times out.
    virtual Notification notify(const char* text, int timeoutMs, Callback* callback) = 0;
  };

}

#endif
