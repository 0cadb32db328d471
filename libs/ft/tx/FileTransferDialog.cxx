/*
 * Runs the file-transfer window: it lays out the downloads list and the bottom row, stores the
 * folder choice in FetchDir, and hands chosen files to a ShareWriter. The choosers and message
 * boxes run without a modal loop: opening one blocks this window's input, and dialogDone unblocks
 * it and acts on the answer. Shares that need a folder wait in folderQueue and are asked about one
 * at a time, with chooserOpen keeping a second request from reopening the chooser. Each dialogDone
 * that ends without an error calls chooseFolder, which keeps the queue moving.
 */
#include "libs/ft/tx/FileTransferDialog.h"

#include "lib1/loc/DisplayPath.h"
#include "lib1/loc/Localize.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib1/plat/LogWriter.h"
#include "lib1/plat/Messages.h"
#include "lib2/qnutil/ConfigStoreFile.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "libs/ft/MessageCatalogue.h"
#include "libs/ft/ShareProxy.h"
#include "libs/ft/ShareWriter.h"

#include <X11/Xutil.h>

#include <cstring>

namespace ft {

  namespace {
    plat::LogWriter vlog("FileTransferDialog");
    const ft::MessageCatalogue catalogue;

    // Entries are found by these ids and not by position, because refreshFetchChoice leaves some
    // of them out.
    enum { AskId = 0, ConfiguredId = 1, DefaultId = 2, OtherId = 3 };
    const int notificationMs = 4000;

    // For labels only: comparisons and FetchDir itself use the real path.
    plat::String shownPath(const char* path) {
      return plat::String(loc::displayPath(path, true).str());
    }
  }

  // -- notifications

  FtNotifier::~FtNotifier() {
    // The notifications were given this object as their callback, so the handles go while it is
    // still whole.
    lastFailure.reset();
    lastFinished.reset();
  }

  void FtNotifier::show(const char* markUp, bool failure) {
    plat::MarkUp::Stripper text(markUp);
    ui::Notifier::Notification n = notifier.notify(text.str(), notificationMs, this);
    // The earlier one of the kind closes when nobody else holds it.
    (failure ? lastFailure : lastFinished) = n;
  }

  bool FtNotifier::notificationEvent(ui::PopupNotification* notification, int reason) {
    // Dropping a handle may delete the notification: keep it until we return.
    ui::Notifier::Notification keep;
    if (lastFailure.get() == notification) keep.swap(lastFailure);
    else if (lastFinished.get() == notification) keep.swap(lastFinished);
    // A notification that has since been replaced matches neither handle, but a click on it still
    // brings up the window.
    if (reason == ui::Notifier::Clicked && view) view->showWindow();
    return false;
  }

  // -- the window

  FileTransferDialog::FileTransferDialog(ActiveShareAutoDownloader* autoDownloader_, UploadManager* upload_,
                                         bool server, tx::TXDialog* parent)
    : tx::TXDialog(parent, LOC_TRANSLATE(server ? "ft_filetransferdialog_title_server"
                                                : "ft_filetransferdialog_title_viewer"), true),
      autoDownloader(autoDownloader_), upload(upload_),
      sendChooser(nullptr, LOC_TRANSLATE(server ? "ft_filetransferdialog_title_sendfiles_server"
                                                : "ft_filetransferdialog_title_sendfiles_viewer")),
      errorBox(this, "", tx::TXMsgBox::IconError, LOC_TRANSLATE("ft_filetransferdialog_title")),
      infoBox(this, "", tx::TXMsgBox::IconInfo, LOC_TRANSLATE("ft_filetransferdialog_title")),
      sendButton(LOC_TRANSLATE("ft_filetransferdialog_button_sendfiles"), true),
      clearButton(LOC_TRANSLATE("ft_filetransferdialog_button_clear"), true),
      fetchLabel(LOC_TRANSLATE("ft_filetransferdialog_text_fetchfilesto"), 2),
      fetchChoice(&canvas, false, true, 255),
      folderChooser(nullptr, LOC_TRANSLATE("ft_filetransferdialog_title_choosefolder")),
      ftNotifier(server ? "serverOverlay" : "viewerOverlay") {
    resize(550, 330);
    autoDownloader->setGetDirCallback(this);
    downloads.reset(new DownloadsUI(autoDownloader->getShareDownloader(), this, server, &viewport));
    // Only possible once the view exists; until then a click on a pop-up does nothing.
    ftNotifier.view = downloads.get();

    sendBrowser.setDirectory(ui::homeFolder());
    folderBrowser.setDirectory(ui::homeFolder());
    sendChooser.setMultiSelect(true);
    sendChooser.setBrowser(&sendBrowser);
    folderBrowser.setFlags(2);
    folderChooser.setBrowser(&folderBrowser);
    // All four report to dialogDone. The choosers are built without a parent, so the hint is what
    // tells the window manager that they belong to this window.
    for (tx::TXDialog* d : {static_cast<tx::TXDialog*>(&sendChooser), static_cast<tx::TXDialog*>(&folderChooser),
                            static_cast<tx::TXDialog*>(&errorBox), static_cast<tx::TXDialog*>(&infoBox)}) {
      d->callback = this;
      XSetTransientForHint(toolkitDisplay, d->xWindow, xWindow);
    }

    // The buttons and the label take the height of the drop-down so that the bottom row lines up;
    // layoutWidgets reads the sizes set here.
    int h = fetchChoice.getPreferredSize().y;
    sendButton.setSize(sendButton.getPreferredSize().x + 8, h);
    clearButton.setSize(clearButton.getPreferredSize().x + 8, h);
    clearButton.setEnabled(false);
    fetchLabel.setSize(fetchLabel.getPreferredSize().x, h);
    fetchLabel.setAlignment(2, 1);

    canvas.addChild(&viewport);
    canvas.addChild(&sendButton);
    canvas.addChild(&clearButton);
    canvas.addChild(&fetchLabel);
    canvas.addChild(&fetchChoice);
    // The same object is both content and viewport child: it is what the viewport shows, and it
    // also receives the scroll offset through scrollTo.
    viewport.setContent(downloads.get());
    viewport.setViewportChild(downloads.get());

    setMinSize(400, 150);
    layoutWidgets();
    refreshFetchChoice();
  }

  FileTransferDialog::~FileTransferDialog() {
    // Comes first so that no share can ask for a folder while the window is being taken apart.
    autoDownloader->setGetDirCallback(nullptr);
    // The viewport must let go of the view before the view is deleted.
    viewport.setContent(nullptr);
    downloads.reset();
    folderQueue.clear();
    setWidget(nullptr);
    // These widgets are members of this class and are destroyed before the inherited canvas, which
    // must not be left pointing at them.
    canvas.removeChild(&viewport);
    canvas.removeChild(&sendButton);
    canvas.removeChild(&clearButton);
    canvas.removeChild(&fetchLabel);
    canvas.removeChild(&fetchChoice);
  }

  // The bottom row is placed from left to right and the viewport gets the space above it. With
  // padX 10, buttons 100 and 60 wide and a label of 80, the row starts at 10, 120, 210 and 300,
  // and the drop-down runs on to the right edge.
  void FileTransferDialog::layoutWidgets() {
    int left = padX, top = padY, right = width - padX, bottom = height - padY;
    int y = bottom - clearButton.height();
    canvas.setChildRect(&sendButton, rfb::Rect(left, y, left + sendButton.width(), y + sendButton.height()));
    int x = left + sendButton.width() + padX;
    canvas.setChildRect(&clearButton, rfb::Rect(x, y, x + clearButton.width(), y + clearButton.height()));
    x += clearButton.width() + 3 * padX;
    canvas.setChildRect(&fetchLabel, rfb::Rect(x, y, x + fetchLabel.width(), y + fetchLabel.height()));
    x += fetchLabel.width() + padX;
    // In a narrow window the row can pass the right edge; max then gives the drop-down zero width
    // instead of a negative one. The viewport's height is guarded in the same way.
    canvas.setChildRect(&fetchChoice, rfb::Rect(x, y, std::max(x, right), bottom));
    canvas.setChildRect(&viewport, rfb::Rect(left, top, right, std::max(top, y - padY)));
  }

  // Rebuilds the entries from FetchDir. While it is "?", there is no configured entry; otherwise
  // that entry shows the folder, or an error text if the folder cannot be worked out. A default
  // that cannot be worked out leaves def null and is listed with an empty label.
  void FileTransferDialog::refreshFetchChoice() {
    bool ask = isFetchDirAsk();
    plat::String configured, def;
    fetchChoice.addItem(AskId, LOC_TRANSLATE("ft_filetransferdialog_menuitem_askeverytime"));
    try {
      def = getDefaultFetchDir();
    } catch (plat::Exception& e) {
      vlog.info("%s", e.str());
    }
    bool sameAsDefault = false;
    if (!ask) {
      try {
        configured = getFetchDir();
        fetchChoice.addItem(ConfiguredId, shownPath(configured.get()).get());
        // When both are the same folder only the configured entry is kept, so the folder is not
        // listed twice.
        sameAsDefault = def.get() && strcmp(def.get(), configured.get()) == 0;
      } catch (plat::Exception& e) {
        fetchChoice.addItem(ConfiguredId, LOC_TRANSLATE("ft_filetransferdialog_menuitem_error"));
      }
    } else {
      fetchChoice.removeItem(ConfiguredId);
    }
    if (sameAsDefault) fetchChoice.removeItem(DefaultId);
    else fetchChoice.addItem(DefaultId, def.get() ? shownPath(def.get()).get() : "");
    fetchChoice.addItem(OtherId, LOC_TRANSLATE("ft_filetransferdialog_menuitem_other"));
    restoreSelection();
  }

  // Selects what FetchDir says, never OtherId or DefaultId: those two are commands, and their
  // result shows up as the configured entry.
  void FileTransferDialog::restoreSelection() {
    fetchChoice.setSelectedId(isFetchDirAsk() ? AskId : ConfiguredId);
  }

  void FileTransferDialog::setFetchDir(const char* text) {
    plat::String current;
    // A folder that cannot be worked out leaves current null, which counts as different, so the
    // new text is stored.
    try {
      current = getFetchDir();
    } catch (plat::Exception&) {
    }
    if (current.get() && strcmp(current.get(), text) == 0) return;
    plat::ConfigParameter* p = plat::Configuration::global()->get("FetchDir");
    p->setParam(text, 50);
    // The new value is already in force here; without a store, or when saving fails, it is simply
    // not written to the file.
    if (qnutil::ConfigStoreFile::instance) {
      try {
        qnutil::ConfigStoreFile::instance->saveParameter(p);
      } catch (plat::Exception& e) {
        vlog.info("Cannot save FetchDir: %s", e.str());
      }
    }
    refreshFetchChoice();
  }

  bool FileTransferDialog::resized(wvw::Widget* w) {
    if (w != &canvas) return tx::TXDialog::resized(w);
    layoutWidgets();
    return true;
  }

  bool FileTransferDialog::activated(wvw::Widget* w) {
    if (w == &clearButton) {
      downloads->clear();
      return true;
    }
    if (w == &sendButton) {
      sendChooser.show();
      // Stays in force until dialogDone is called for the chooser.
      ignoreInput(true);
      return true;
    }
    return tx::TXDialog::activated(w);
  }

  bool FileTransferDialog::valueChanged(wvw::Widget* w) {
    if (w != &fetchChoice) return tx::TXDialog::valueChanged(w);
    try {
      switch (fetchChoice.getSelectedId()) {
      case AskId: setFetchDir("?"); break;
      case ConfiguredId: break;
      case DefaultId: setFetchDir(""); break;
      case OtherId:
        // The chooser also serves waiting shares, whose message would otherwise still be showing.
        folderChooser.setMessage("");
        showFolderChooser(isFetchDirAsk() ? nullptr : getFetchDir().get());
        // Choosing "other" changes nothing yet, so the drop-down goes back to the current setting;
        // dialogDone stores the new folder if one is picked.
        restoreSelection();
        break;
      default: restoreSelection(); break;
      }
    } catch (plat::Exception& e) {
      showError(e.str());
    }
    return true;
  }

  void FileTransferDialog::showError(const char* text) {
    ignoreInput(true);
    errorBox.setText(text, 1, 1);
    errorBox.show();
  }

  void FileTransferDialog::showInformation(const char* text) {
    infoBox.setText(text, 0, 1);
    ignoreInput(true);
    infoBox.show();
  }

  void FileTransferDialog::sendChosenFiles() {
    std::vector<plat::String> paths;
    sendChooser.getSelectedPaths(&paths);
    // Leaves before a writer exists, so an empty choice advertises nothing.
    if (paths.empty()) return;
    // Finishing the writer advertises what was added, also after an error.
    ShareWriter writer(upload, 1);
    for (const plat::String& path : paths) {
      plat::String canonical = ui::canonicalPath(path.get());
      // A path without a canonical form is skipped and the rest are still added.
      if (canonical.get()) writer.addPath(canonical.get());
    }
  }

  // Common end of both choosers and both boxes. Closing a box takes neither branch and goes
  // straight to chooseFolder, which is how asking resumes after an error.
  void FileTransferDialog::dialogDone(tx::TXDialog* dialog, bool result) {
    ignoreInput(false);
    try {
      if (dialog == &sendChooser && result) {
        sendChosenFiles();
      } else if (dialog == &folderChooser) {
        // Must be cleared before chooseFolder below, which returns at once while it is set.
        chooserOpen = false;
        if (result) {
          plat::String path = folderChooser.getPath();
          if (!path.get()) {
            // No path counts as a cancel.
            cancelFirstQueued();
          } else {
            // Refused, the error box says why; a waiting share is asked
            // about again once it is closed.
            if (int err = ui::folderWriteError(path.get())) {
              plat::String what = plat::formatStrings(PLAT_RAW_TEXT("ft_filetransferdialog_cannot_fetch_to"),
                                                      {path.get()});
              throw plat::SystemException(what.get(), err);
            }
            // With no share waiting, the folder becomes the new FetchDir. Otherwise it serves the
            // first waiting share alone and FetchDir stays as it is.
            if (folderQueue.empty()) setFetchDir(path.get());
            else downloadFirstQueued(path.get());
          }
        } else {
          cancelFirstQueued();
        }
      }
      // Skipped when something above throws, so the error box is not covered by the next question.
      // A refused folder leaves its share at the front of the queue, while a failed download has
      // already taken its share off.
      chooseFolder();
    } catch (plat::Exception& e) {
      showError(e.str());
    }
  }

  void FileTransferDialog::linkClicked(int) { show(); }

  // If the chooser is already open the share just waits its turn.
  void FileTransferDialog::askDirectory(ShareProxy* proxy) {
    folderQueue.push_back(proxy);
    chooseFolder();
  }

  void FileTransferDialog::chooseFolder() {
    if (folderQueue.empty() || chooserOpen) return;
    std::string message = LOC_TRANSLATE("ft_filetransferdialog_select_folder");
    message += folderQueue.front()->describe();
    folderChooser.setMessage(message.c_str());
    showFolderChooser(nullptr);
  }

  void FileTransferDialog::showFolderChooser(const char* start) {
    plat::String from(start ? start : folderBrowser.getDirectory());
    folderBrowser.setDirectory(ui::nearestFolder(from.get()).get());
    chooserOpen = true;
    folderChooser.setBrowser(&folderBrowser);
    folderChooser.show();
    ignoreInput(true);
  }

  // Does nothing on an empty queue, which is the case when the chooser was opened from the
  // drop-down. A failure is logged and not thrown, so that dialogDone still goes on to the next
  // share.
  void FileTransferDialog::cancelFirstQueued() {
    if (folderQueue.empty()) return;
    ShareProxy* proxy = folderQueue.front();
    folderQueue.pop_front();
    try {
      autoDownloader->forget(proxy);
    } catch (plat::Exception& e) {
      vlog.info("%s", e.str());
    }
  }

  void FileTransferDialog::downloadFirstQueued(const char* folder) {
    if (folderQueue.empty()) return;
    ShareProxy* proxy = folderQueue.front();
    folderQueue.pop_front();
    // The queue holds plain pointers, so this reference keeps the proxy alive for the whole call,
    // whatever download does with its own. It is given back on both ways out, and an exception
    // travels on to dialogDone, which shows it.
    proxy->addRef();
    try {
      autoDownloader->download(proxy, folder);
    } catch (...) {
      proxy->release();
      throw;
    }
    proxy->release();
  }

  void FileTransferDialog::notifyFinished() {
    ftNotifier.show(LOC_TRANSLATE("ft_downloadsdialog_finished"), false);
  }

  void FileTransferDialog::notifyFailed() {
    ftNotifier.show(LOC_TRANSLATE("ft_downloadsdialog_failed"), true);
  }

}
