#ifndef LIB2_MUI_MUPOPUPNOTIFIER_H
#define LIB2_MUI_MUPOPUPNOTIFIER_H

#include "lib1/plat/String.h"
#include "lib1/plat/Timer.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/ui/Notifier.h"
#include "lib2/ui/PopupNotification.h"

#include <memory>
#include <vector>

namespace mui {

  class MuPopupNotification;

  // Shows each notification as a small pop-up dialog with the notifier's
  // image, stacked by the process's pop-up stack.
  class MuPopupNotifier : public ui::Notifier {
  public:
    explicit MuPopupNotifier(const char* imageName);
    // Tells every notification still open that it is cancelled, oldest
    // first; their handles stay valid.
    ~MuPopupNotifier() override;
    MuPopupNotifier(const MuPopupNotifier&) = delete;
    MuPopupNotifier& operator=(const MuPopupNotifier&) = delete;

    Notification notify(const char* text, int timeoutMs, Callback* callback) override;

    // Before scaling; 640 x 0.
    static MuSize defaultSize;

  private:
    friend class MuPopupNotification;
    void forget(MuPopupNotification* notification);

    std::vector<MuPopupNotification*> notifications;
    plat::String imageName;
  };

  // The object behind a notification handle; deleting it closes the pop-up.
  class MuPopupNotification : public ui::PopupNotification, public ClickCallback,
                              public plat::Timer::Callback {
  public:
    MuPopupNotification(MuPopupNotifier* notifier, const char* imageName, const char* text,
                        int timeoutMs, ui::Notifier::Callback* callback);
    ~MuPopupNotification() override;

    void size(int* width, int* height) override;
    void move(int x, int y) override;
    // The reaction runs from the loop, not inside the pointer event.
    bool clicked(MuDialog* dialog) override;
    bool timerExpired(plat::Timer* timer) override;

    MuDialog* getDialog() const { return dialog.get(); }

  private:
    friend class MuPopupNotifier;

    plat::Timer timeoutTimer;
    plat::Timer clickTimer;
    MuPopupNotifier* notifier;
    ui::Notifier::Callback* callback;
    std::unique_ptr<MuDialog> dialog;
    // Set while a callback runs: it may drop the last handle.
    bool* deleted = nullptr;
  };

}

#endif
