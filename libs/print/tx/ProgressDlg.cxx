/*
 * Shows download progress and carries the user's cancel back to the caller by polling. A click on
 * the button ends the dialog with false, dialogDone records that in cancelled, and the next
 * setProgress returns it. The window appears on the first report and again on the first one after
 * it was closed.
 */
#include "libs/print/tx/ProgressDlg.h"

#include "lib1/loc/Localize.h"
#include "libs/print/MessageCatalogue.h"

namespace {

  print::MessageCatalogue catalogue;

  const int buttonWidth = 76, buttonHeight = 26, barWidth = 300;

}

namespace print {

  ProgressDlg::ProgressDlg()
    : TXDialog(nullptr, LOC_TRANSLATE("print_progressdlg_title"), true),
      label(LOC_TRANSLATE("print_progressdlg_text"), 0), bar(range),
      cancelButton(LOC_TRANSLATE("print_progressdlg_cancel"), true) {
    // The dialog is its own callback, which is how its end reaches dialogDone.
    callback = this;
    canvas.addChild(&label);
    canvas.addChild(&bar);
    canvas.addChild(&cancelButton);
    layout();
  }

  ProgressDlg::~ProgressDlg() {
    // The canvas must not outlive its children's entries.
    setWidget(nullptr);
    canvas.removeChild(&label);
    canvas.removeChild(&bar);
    canvas.removeChild(&cancelButton);
  }

  void ProgressDlg::layout() {
    int barHeight = (buttonHeight - yPad) / 2;
    canvas.setChildRect(&label, rfb::Rect(0, 0, barWidth, 0));
    // The positions of the bar and the button and the window's height all follow from this height.
    int labelHeight = label.getPreferredHeight(barWidth);
    int labelY = yPad, barY = yPad + yPad + labelHeight;
    // Lines the button's right edge up with the bar's: it starts at xPad + 224 and ends at xPad +
    // 300.
    int buttonX = xPad + barWidth - buttonWidth, buttonY = barY + yPad + barHeight;
    canvas.setChildRect(&label, rfb::Rect(xPad, labelY, xPad + barWidth, labelY + labelHeight));
    canvas.setChildRect(&bar, rfb::Rect(xPad, barY, xPad + barWidth, barY + barHeight));
    canvas.setChildRect(&cancelButton,
                        rfb::Rect(buttonX, buttonY, buttonX + buttonWidth, buttonY + buttonHeight));
    int w = xPad + xPad + barWidth, h = buttonY + yPad + buttonHeight;
    resize(w, h);
    setFixedSize(true);
  }

  bool ProgressDlg::setProgress(int percent) {
    // Clearing the mark makes a cancel count once. This call leaves the bar and the window alone,
    // and the next one starts afresh.
    if (cancelled) {
      cancelled = false;
      return false;
    }
    bar.getBar()->setValue(percent);
    if (!showing) {
      // Set before show(), so an end of the dialog reported during that call would not be
      // overwritten.
      showing = true;
      show();
    }
    return true;
  }

  bool ProgressDlg::activated(wvw::Widget* w) {
    if (w != &cancelButton) return false;
    endDialog(false);
    return true;
  }

  void ProgressDlg::dialogDone(tx::TXDialog*, bool result) {
    // A result of true also clears a cancel that has not been reported yet.
    cancelled = !result;
    showing = false;
  }

}
