#ifndef LIBS_FT_TX_FILETRANSFERDIALOG_H
#define LIBS_FT_TX_FILETRANSFERDIALOG_H

#include "lib1/plat/MarkUp.h"
#include "lib2/mui/MuPopupNotifier.h"
#include "lib2/tx/TXDialog.h"
#include "lib2/tx/TXMsgBox.h"
#include "lib2/ui/DirBrowser.h"
#include "lib2/ui/Notifier.h"
#include "lib2/ui/unix/WFileDialog.h"
#include "lib2/wvw/WChoice.h"
#include "lib2/wvw/WLabel.h"
#include "lib2/wvw/WLabelButton.h"
#include "lib2/wvw/WViewport.h"
#include "libs/ft/ActiveShareAutoDownloader.h"
#include "libs/ft/tx/DownloadsUI.h"

#include <list>
#include <memory>

namespace ft {

  class UploadManager;

  // Pop-ups for finished and failed downloads; a click brings up the window.
  class FtNotifier : public ui::Notifier::Callback {
  public:
    explicit FtNotifier(const char* imageName) : notifier(imageName) {}
    ~FtNotifier() override;
    bool notificationEvent(ui::PopupNotification* notification, int reason) override;
    // The mark-up text shown for 4000 ms; replaces the last one of its kind.
    void show(const char* markUp, bool failure);

    mui::MuPopupNotifier notifier;
    ui::Notifier::Notification lastFailure, lastFinished;
    DownloadsDialog::UI* view = nullptr;
  };

  // The file-transfer window: the downloads list, "Send files...",
  // "Clear" and where fetched files go; it asks the folder for each active
  // share while FetchDir is "?".
  class FileTransferDialog : public tx::TXDialog, public tx::TXDialog::Callback,
                             public plat::MarkUp::LinkCallback,
                             public ActiveShareAutoDownloader::GetDirCallback,
                             public DownloadsUI::Owner {
  public:
    FileTransferDialog(ActiveShareAutoDownloader* autoDownloader, UploadManager* upload, bool server,
                       tx::TXDialog* parent);
    ~FileTransferDialog() override;

    bool resized(wvw::Widget* w) override;
    bool activated(wvw::Widget* w) override;
    bool valueChanged(wvw::Widget* w) override;
    void dialogDone(tx::TXDialog* dialog, bool result) override;
    void linkClicked(int link) override;
    void askDirectory(ShareProxy* proxy) override;

    void showWindow() override { show(); }
    void setClearEnabled(bool enabled) override { clearButton.setEnabled(enabled); }
    void notifyFinished() override;
    void notifyFailed() override;
    void showInformation(const char* text) override;

    void layoutWidgets();
    void refreshFetchChoice();
    // Stores FetchDir at preference priority and in the preference file.
    void setFetchDir(const char* text);

    DownloadsUI* getDownloadsUI() { return downloads.get(); }
    wvw::WChoice* getFetchChoice() { return &fetchChoice; }
    wvw::WLabelButton* getSendButton() { return &sendButton; }
    wvw::WLabelButton* getClearButton() { return &clearButton; }
    ui::WFileDialog* getSendChooser() { return &sendChooser; }
    ui::WFileDialog* getFolderChooser() { return &folderChooser; }
    tx::TXMsgBox* getErrorBox() { return &errorBox; }
    tx::TXMsgBox* getInfoBox() { return &infoBox; }
    FtNotifier* getNotifier() { return &ftNotifier; }
    size_t queuedShares() const { return folderQueue.size(); }

  private:
    // Shows the folder chooser in start, or where its browser is when start
    // is null: in the nearest folder of it that exists.
    void showFolderChooser(const char* start);
    void chooseFolder();
    void cancelFirstQueued();
    void downloadFirstQueued(const char* folder);
    void showError(const char* text);
    void sendChosenFiles();
    void restoreSelection();

    ActiveShareAutoDownloader* autoDownloader;
    std::unique_ptr<DownloadsUI> downloads;
    wvw::WViewport viewport;
    UploadManager* upload;
    ui::DirBrowser sendBrowser;
    ui::WFileDialog sendChooser;
    tx::TXMsgBox errorBox;
    // The downloads view's box: where the files are when the desktop
    // cannot open them.
    tx::TXMsgBox infoBox;
    wvw::WLabelButton sendButton, clearButton;
    wvw::WLabel fetchLabel;
    wvw::WChoice fetchChoice;
    ui::DirBrowser folderBrowser;
    ui::WFileDialog folderChooser;
    bool chooserOpen = false;
    FtNotifier ftNotifier;
    std::list<ShareProxy*> folderQueue;
  };

}

#endif
