#ifndef LIBS_PRINT_TX_PROGRESSDLG_H
#define LIBS_PRINT_TX_PROGRESSDLG_H

#include "lib2/tx/TXDialog.h"
#include "lib2/wvw/WBevelledProgressBar.h"
#include "lib2/wvw/WLabel.h"
#include "lib2/wvw/WLabelButton.h"

namespace print {

  // How far a print job's download has come, with Cancel. Shown by a job's
  // first report, not modal. Cancelling only marks the job: the next report
  // answers false and the caller aborts it.
  class ProgressDlg : public tx::TXDialog, public tx::TXDialog::Callback {
  public:
    ProgressDlg();
    ~ProgressDlg() override;

    // percent of 100; false once, after the user ended the dialog.
    bool setProgress(int percent);
    bool activated(wvw::Widget* w) override;
    // Every end of the dialog: result false is a cancel.
    void dialogDone(tx::TXDialog* dialog, bool result) override;

    wvw::WLabel* getLabel() { return &label; }
    wvw::WBevelledProgressBar* getBar() { return &bar; }
    wvw::WLabelButton* getCancelButton() { return &cancelButton; }
    bool isCancelled() const { return cancelled; }
    bool isShowing() const { return showing; }

  private:
    void layout();

    int range = 100;
    wvw::WLabel label;
    wvw::WBevelledProgressBar bar;
    wvw::WLabelButton cancelButton;
    bool cancelled = false;
    bool showing = false;
  };

}

#endif
