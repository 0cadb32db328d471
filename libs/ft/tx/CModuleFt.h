/*
 * Completes the base module with a connection manager and an optional window; showDialog does
 * nothing where no window was built.
 */
#ifndef LIBS_FT_TX_CMODULEFT_H
#define LIBS_FT_TX_CMODULEFT_H

#include "libs/ft/UnixFileTransferManager.h"
#include "libs/ft/tx/CModuleFtBase.h"
#include "libs/ft/tx/FileTransferDialog.h"

#include <memory>

namespace ft {

  // The module with its X11 window and the local files it sends.
  class CModuleFt : public CModuleFtBase {
  public:
    CModuleFt(vwr::CSession* session, cmisc::MsgBox* msgBox);
    ~CModuleFt() override;

    UploadManager* getUploadManager() override { return manager.uploadManager(); }
    void showDialog() override {
      if (dialog) dialog->show();
    }

    // Null when there was no display at construction, so callers must check the result.
    FileTransferDialog* getDialog() { return dialog.get(); }

  private:
    UnixFileTransferManager manager;
    std::unique_ptr<FileTransferDialog> dialog;
  };

}

#endif
