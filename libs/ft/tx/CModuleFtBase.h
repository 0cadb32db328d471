#ifndef LIBS_FT_TX_CMODULEFTBASE_H
#define LIBS_FT_TX_CMODULEFTBASE_H

#include "libs/ft/ActiveShareAutoDownloader.h"
#include "libs/ft/CExtension.h"
#include "libs/cmisc/CModuleCommand.h"
#include "libs/cmisc/MsgBox.h"

#include <memory>

namespace plat { class BoolParameter; }

namespace ft {

  class UploadManager;

  // File transfer in one session, without the window: the "FileTransfer"
  // engine on the session's connection while ShareFiles is on, the
  // automatic downloader, the toolbar button and F8 entry that open the
  // window, and the question asked before closing mid-transfer.
  class CModuleFtBase : public cmisc::CModuleCommand, public Extension::PeerCallback,
                        public cmisc::MsgBox::Callback {
  public:
    // msgBox: the session's message boxes, which ask the busy question.
    CModuleFtBase(vwr::CSession* session, cmisc::MsgBox* msgBox);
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
    void msgBoxDone(bool yes) override { busyPromptAnswered(yes); }

    void updateEntries();

    CExtension extension;
    ActiveShareAutoDownloader autoDownloader;
    plat::BoolParameter* shareFiles;
    cmisc::MsgBox* msgBox;
    // The busy question while it is shown.
    std::unique_ptr<cmisc::MsgBox::Dialog> busyPrompt;

  protected:
    // Turns the engine off on the connection; a subclass does so before its
    // connection manager goes, since the engine's transfers use it.
    void leaveConnection();

  private:
    void enableExtension(bool on);
  };

}

#endif
