#ifndef LIBS_FT_TX_CMODULEFT_H
#define LIBS_FT_TX_CMODULEFT_H

#include "lib1/plat/Timer.h"
#include "lib2/tx/TXMsgBox.h"
#include "libs/ft/UnixFileTransferManager.h"
#include "libs/ft/tx/CModuleFtBase.h"
#include "libs/ft/tx/FileTransferDialog.h"

#include <memory>

namespace ft {

  // The module with its X11 window and the local files it sends.
  class CModuleFt : public CModuleFtBase, public tx::TXDialog::Callback, public plat::Timer::Callback {
  public:
    explicit CModuleFt(vwr::CSession* session);
    ~CModuleFt() override;

    UploadManager* getUploadManager() override { return manager.uploadManager(); }
    void showDialog() override {
      if (dialog) dialog->show();
    }
    void dialogDone(tx::TXDialog* dialog, bool result) override;
    bool timerExpired(plat::Timer* timer) override;

    FileTransferDialog* getDialog() { return dialog.get(); }
    tx::TXMsgBox* getBusyPrompt() { return busyPrompt.get(); }

  protected:
    void showBusyPrompt(const char* text) override;
    void closeBusyPrompt() override;

  private:
    UnixFileTransferManager manager;
    std::unique_ptr<FileTransferDialog> dialog;
    std::unique_ptr<tx::TXMsgBox> busyPrompt;
    // The answer goes on from a timer: the box is still inside its own
    // event handling when it reports.
    plat::Timer answerTimer{this};
    bool answer = false;
  };

}

#endif
