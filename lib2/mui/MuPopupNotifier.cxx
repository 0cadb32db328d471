/*
 * Puts up pop-up notifications and reports back how each one ended. notify makes the object, which
 * builds its dialog, joins the pop-up stack and starts its timeout; move then positions and shows
 * the dialog. Clicks and timeouts both reach the callback through timerExpired, and the callback
 * pointer is cleared before each report. The notifier keeps plain pointers and the notifications
 * point back, so whichever goes first has to undo the link.
 */
#include "lib2/mui/MuPopupNotifier.h"

#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"

#include <algorithm>

namespace mui {

  MuSize MuPopupNotifier::defaultSize(640, 0);

  MuPopupNotifier::MuPopupNotifier(const char* imageName_) : imageName(imageName_) {}

  MuPopupNotifier::~MuPopupNotifier() {
    std::vector<MuPopupNotification*> open;
    open.swap(notifications);
    for (MuPopupNotification* n : open) {
      // The handle may outlive the notifier; a null pointer here keeps the notification's
      // destructor from calling forget on a destroyed object.
      n->notifier = nullptr;
      n->dialog->setShown(false);
      ui::Notifier::Callback* cb = n->callback;
      // Cleared before the call, so a timer that expires later finds no callback and reports
      // nothing after Cancelled.
      n->callback = nullptr;
      if (cb) cb->notificationEvent(n, Cancelled);
    }
  }

  ui::Notifier::Notification MuPopupNotifier::notify(const char* text, int timeoutMs,
                                                     Callback* callback) {
    auto n = std::make_shared<MuPopupNotification>(this, imageName, text, timeoutMs, callback);
    notifications.push_back(n.get());
    return n;
  }

  void MuPopupNotifier::forget(MuPopupNotification* n) {
    notifications.erase(std::remove(notifications.begin(), notifications.end(), n),
                        notifications.end());
  }

  MuPopupNotification::MuPopupNotification(MuPopupNotifier* notifier_, const char* imageName,
                                           const char* text, int timeoutMs,
                                           ui::Notifier::Callback* callback_)
    : timeoutTimer(this), clickTimer(this), notifier(notifier_), callback(callback_) {
    MuSize size = Mui::scaled(MuPopupNotifier::defaultSize.width, MuPopupNotifier::defaultSize.height);
    dialog.reset(MuDialog::create("notification", "", size,
                                  MuDialog::Popup | MuDialog::SizeFromContent | MuDialog::KeepAbove |
                                    MuDialog::Notification));
    dialog->setBackground(MuColour{255, 255, 255});
    dialog->setBodyMargin(0);
    MuFrame* frame = MuFrame::create(dialog.get(), "frame", nullptr, MuFrame::Bordered);
    frame->setMargin(Mui::scaled(20), Mui::scaled(20));
    MuLayout* vertLayout = MuLayout::create(frame, "vertLayout", MuLayout::Vertical);
    vertLayout->spacing = 0;
    MuLayout* layout = MuLayout::create(vertLayout, "layout", MuLayout::Horizontal);
    MuImage* logo = MuImage::create(layout, "logo", imageName);
    layout->setChildPolicy(logo, MuLayout::Start, 0);
    MuFrame* textFrame = MuFrame::create(layout, "textFrame", nullptr, MuFrame::Plain);
    textFrame->setMargin(0, 0);
    layout->setChildPolicy(textFrame, MuLayout::Stretch | MuLayout::Centre, 1);
    MuStatic::create(textFrame, "text", text);
    dialog->clickCallback = this;
    dialog->updateLayout();
    if (ui::PopupNotification::Stack* stack = ui::PopupNotification::stack()) stack->add(this);
    // Zero or a negative timeout starts no timer, so TimedOut is then not reported.
    if (timeoutMs > 0) timeoutTimer.start(timeoutMs);
  }

  MuPopupNotification::~MuPopupNotification() {
    // Tells a timerExpired still on the stack that its object is gone.
    if (deleted) *deleted = true;
    if (ui::PopupNotification::Stack* stack = ui::PopupNotification::stack()) stack->remove(this);
    if (notifier) notifier->forget(this);
    dialog.reset();
    timeoutTimer.stop();
    clickTimer.stop();
  }

  void MuPopupNotification::size(int* width, int* height) {
    MuSize s = dialog->getSize();
    *width = s.width;
    *height = s.height;
  }

  void MuPopupNotification::move(int x, int y) {
    dialog->setPosition(MuPoint(x, y));
    dialog->setShown(true);
  }

  bool MuPopupNotification::clicked(MuDialog*) {
    clickTimer.start(0);
    return true;
  }

  bool MuPopupNotification::timerExpired(plat::Timer* timer) {
    ui::Notifier::Callback* cb = callback;
    callback = nullptr;
    if (!cb) return false;
    int reason = timer == &clickTimer ? ui::Notifier::Clicked : ui::Notifier::TimedOut;
    bool gone = false;
    deleted = &gone;
    bool keep = cb->notificationEvent(this, reason);
    // The flag is a local, so it can still be read once the object is destroyed; no member may be
    // touched after that.
    if (gone) return false;
    deleted = nullptr;
    // Only a click whose callback returned true leaves the callback in place for another report;
    // after a timeout it stays null whatever was returned.
    if (keep && reason == ui::Notifier::Clicked) callback = cb;
    return false;
  }

}
