/*
 * Builds a dialog with an optional icon, a message, an optional detail text and a button bar, and
 * turns the way it is closed into a bool. The constructor makes all controls, so run merely clears
 * the result and shows the dialog. While it is shown, activated handles the bar's buttons and
 * closed handles closing without one; both write result, which run or getResult hands to the
 * caller.
 */
#include "lib2/mui/MuMessageBox.h"

#include "lib1/os/AppInfo.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuImage.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"

namespace mui {

  // Info and a missing icon value both end in the default case. The mask also covers NoIcon, so
  // Error with NoIcon (0x90) would give "statusInfo"; the constructor does not ask for a name
  // then.
  const char* MuMessageBox::iconName(int flags) {
    switch (flags & 0xF0) {
    case Error: return "statusError";
    case Question: return "statusQuestion";
    case Warning: return "statusWarning";
    default: return "statusInfo";
    }
  }

  MuMessageBox::MuMessageBox(MuDialog* parentDialog, const char* message, int flags,
                             const char* title, const char* detail, bool applicationModal_,
                             void* parentNative)
    : applicationModal(applicationModal_) {
    plat::DString windowTitle;
    const char* appName = os::AppInfo::plainDisplayName();
    windowTitle.append(appName ? appName : "");
    // The separator needs both parts: "App - Title", but just "Title" when there is no application
    // name.
    if (title) windowTitle.appendFormat("%s%s", windowTitle.empty() ? "" : " - ", title);

    uint32_t dialogFlags = applicationModal ? 0x53 : (parentDialog || parentNative) ? 0x4b : 0x43;
    int kind = flags & 15;
    // Yes and No (kind 4) has no button that means closing, so that the user has to answer; kinds
    // 0 and 1 keep the close control.
    if (kind >= 2) dialogFlags |= MuDialog::DisableClose;

    dialog.reset(MuDialog::create("messagebox", windowTitle.str(), MuSize(Mui::scaled(960), 0),
                                  dialogFlags, parentDialog, parentNative));
    dialog->addObserver(this);
    MuLayout* main = MuLayout::create(dialog.get(), "main", MuLayout::Vertical);
    MuFrame* frame = MuFrame::create(main, "frame", nullptr, MuFrame::Plain);
    frame->setMargin(Mui::scaled(16), Mui::scaled(16));

    MuLayout* info;
    if (flags & NoIcon) {
      info = MuLayout::create(frame, "info", MuLayout::Vertical);
      // Narrower by the room the icon would have taken: 960 - 150 = 810 units, each part scaled
      // separately.
      dialog->setSize(MuSize(Mui::scaled(960) - Mui::scaled(150), 0));
    } else {
      MuLayout* split = MuLayout::create(frame, "split", MuLayout::Horizontal);
      split->spacing = Mui::scaled(32);
      MuImage* icon = MuImage::create(split, "icon", iconName(flags), Mui::scaled(96, 96));
      split->setChildPolicy(icon, MuLayout::Centre, 0);
      info = MuLayout::create(split, "info", MuLayout::Vertical);
      split->setChildPolicy(info, MuLayout::Stretch | MuLayout::Centre, 1);
    }
    bool hasDetail = detail && *detail;
    if (message && *message) {
      MuStatic* msg = MuStatic::create(info, "msg", nullptr, MuStatic::Text);
      msg->setText(message, hasDetail, false);
    }
    if (hasDetail) MuStatic::create(info, "detail", detail, MuStatic::Detail);

    // Any bit of 0xF00 is enough, so 0x100 selects the second button as well.
    bool second = flags & SecondDefault;
    int buttons = MuButtonBar::Ok, defaultId = MuButtonBar::Ok, cancelId = MuButtonBar::Ok;
    if (kind == OkCancel) {
      buttons = MuButtonBar::Ok | MuButtonBar::Cancel;
      defaultId = second ? MuButtonBar::Cancel : MuButtonBar::Ok;
      cancelId = MuButtonBar::Cancel;
    } else if (kind == YesNo) {
      buttons = MuButtonBar::Yes | MuButtonBar::No;
      defaultId = second ? MuButtonBar::No : MuButtonBar::Yes;
      cancelId = MuButtonBar::No;
    }
    bar.reset(new MuButtonBar(main, buttons, false));
    if (MuButton* b = bar->findButton(defaultId)) {
      dialog->setSpecialButton(MuDialog::Default, b);
      b->setFocus();
    }
    // Escape answers Cancel or No; a box with Ok alone it closes as Ok does.
    dialog->setSpecialButton(MuDialog::Cancel, bar->findButton(cancelId));
  }

  // The bar refers to controls inside the dialog and therefore goes first.
  MuMessageBox::~MuMessageBox() {
    bar.reset();
    dialog.reset();
  }

  bool MuMessageBox::run() {
    // Cleared on each run, so that an earlier answer does not leak into a box shown again.
    result = false;
    dialog->setShown(true);
    return applicationModal ? result : false;
  }

  void MuMessageBox::activated(MuElement* element) {
    // Zero stands for an element that is not one of the bar's buttons; such events are ignored.
    int id = bar ? bar->buttonId(element) : 0;
    if (!id) return;
    // Stored before the dialog is hidden, since hiding it lets a modal run go on to read the
    // result.
    result = id == MuButtonBar::Ok || id == MuButtonBar::Yes;
    dialog->setShown(false);
  }

  void MuMessageBox::closed(MuDialog*) {
    // Ok with Cancel gives false and Ok alone gives true; a Yes and No box has neither button and
    // keeps its result.
    if (bar->findButton(MuButtonBar::Cancel))
      result = false;
    else if (bar->findButton(MuButtonBar::Ok))
      result = true;
  }

}
