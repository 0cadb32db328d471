#ifndef LIBS_FT_TX_CMODULEFTBASE_H
#define LIBS_FT_TX_CMODULEFTBASE_H

#include "libs/ft/ActiveShareAutoDownloader.h"
#include "libs/ft/CExtension.h"
#include "libs/cmisc/CModuleCommand.h"

namespace plat { class BoolParameter; }

namespace ft {

  class UploadManager;

  // File transfer in one session, without the window: the "FileTransfer"
  // engine on the session's connection while ShareFiles is on, the
  // automatic downloader, the toolbar button and F8 entry that open the
  // window, and the question asked before closing mid-transfer.
  class CModuleFtBase : public cmisc::CModuleCommand, public Extension::PeerCallback {
  public:
    explicit CModuleFtBase(vwr::CSession* session);
    ~CModuleFtBase() override;

    void connectionChanged(vwr::CConn* conn, bool created) override;
    void optionsChanged(vwr::CConnOptions* options) override;
    bool mayClose() override;

    virtual UploadManager* getUploadManager() = 0;
    virtual void peerChanged() { updateEntries(); }
    virtual void showDialog() = 0;
    void menuAction(ui::Menu::Item* item) override;
    // The busy question's answer: Yes closes the session without asking again.
    virtual void busyPromptAnswered(bool yes);
    void peerExtensionChanged(rfb::Connection*, bool) override { peerChanged(); }

    void updateEntries();

    CExtension extension;
    ActiveShareAutoDownloader autoDownloader;
    plat::BoolParameter* shareFiles;

  protected:
    // Shows the question with Yes and No, No preselected; a question still
    // shown is replaced.
    virtual void showBusyPrompt(const char* text) = 0;
    virtual void closeBusyPrompt() = 0;

  private:
    void enableExtension(bool on);
  };

}

#endif
