#ifndef LIBS_FT_DOWNLOADSDIALOG_H
#define LIBS_FT_DOWNLOADSDIALOG_H

#include "lib1/plat/Timer.h"
#include "libs/ft/DownloadSpeedEstimator.h"
#include "libs/ft/ShareDownloader.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace ft {

  // The list of downloads in the file-transfer window, without any toolkit:
  // one entry per download with its state, turned into the texts, progress
  // and actions of one row of the view, and the user's actions on a row.
  class DownloadsDialog : public ShareDownloader::SDCallback, public plat::Timer::Callback {
  public:
    enum Action {
      NoAction = 0, PauseAction = 1, ResumeAction = 2, RetryAction = 3, CancelAction = 4,
      RemoveAction = 5, OpenAction = 6, OpenContainerAction = 7
    };

    // One row of the view.
    class Download {
    public:
      virtual ~Download() {}
      // The icon of that file or folder.
      virtual void setIcon(const char* path) = 0;
      virtual void setMultipleIcon() = 0;
      virtual void setTitle(const char* text) = 0;
      // 65535 is all.
      virtual void setProgress(uint16_t progress) = 0;
      virtual void showProgress() = 0;
      virtual void hideProgress() = 0;
      virtual void setStatus(const char* text, bool failed) = 0;
      virtual void setActions(int count, const int* actions) = 0;
    };

    // The list as a whole.
    class UI {
    public:
      virtual ~UI() {}
      // Brings the file-transfer window up.
      virtual void showWindow() = 0;
      virtual Download* createRow() = 0;
      virtual void addRow(Download* row) = 0;
      // The view deletes the row.
      virtual void removeRow(Download* row) = 0;
      // Only on the user's action.
      virtual void openPath(const char* path) = 0;
      virtual void setClearEnabled(bool enabled) = 0;
      virtual void notifyFinished() = 0;
      virtual void notifyFailed() = 0;
      virtual void showMessage(const char* /*text*/) {}
    };

    // clock: the estimators' clock, the monotonic one unless a test sets
    // its own.
    DownloadsDialog(ShareDownloader* downloader, UI* ui, DownloadSpeedEstimator::Clock clock = nullptr);
    ~DownloadsDialog() override;
    DownloadsDialog(const DownloadsDialog&) = delete;
    DownloadsDialog& operator=(const DownloadsDialog&) = delete;

    void downloadAdded(const DownloadKey& key, const std::set<std::string>& topLevel) override;
    void setRootDir(const DownloadKey& key, const char* path) override;
    void fileStarted(const DownloadKey& key, const char* name) override;
    void setIconPath(const DownloadKey& key, const char* path) override;
    void downloadStopped(const DownloadKey& key, const char* text, bool canRetry) override;
    void showError(const char* text) override;
    void progress(const DownloadKey& key, uint64_t bytesDone, uint64_t totalBytes,
                  uint64_t filesStarted, uint64_t fileCount) override;
    void downloadComplete(const DownloadKey& key) override;
    void fileRenamed(const DownloadKey& key, const char* from, const char* to) override;
    bool timerExpired(plat::Timer* timer) override;

    // Throws "Bad action value: %i" for a value outside the actions.
    void doAction(int action, Download* row);
    void clearFinished();
    static const char* actionName(int action);
    static const char* emptyListText(bool server);
    // A button on the row, not only an item of its menu.
    static bool isButtonAction(int action) { return action < RemoveAction || action > OpenContainerAction; }

  private:
    struct Entry {
      Download* row = nullptr;
      std::string rootDir;
      std::string iconPath;
      // The status line as last set.
      std::string status;
      std::string title;
      DownloadSpeedEstimator estimator;
      // With each file counted as bytes too.
      uint64_t total = 1;
      bool active = false;
      bool finished = false;
      bool multiple = false;
    };

    Entry* entry(const DownloadKey& key);
    void offer(Entry& e, std::initializer_list<int> actions);
    void setStatus(Entry& e, const std::string& text, bool failed);
    std::string speedStatus(Entry& e);
    void startRefresh();
    void updateClear();

    UI* ui;
    std::map<DownloadKey, Entry> downloads;
    ShareDownloader* downloader;
    DownloadSpeedEstimator::Clock clock;
    plat::Timer refreshTimer;
    // Counts the reports that end a download, so that a resume which ends
    // it at once leaves the row as that report set it.
    unsigned endings = 0;
  };

}

#endif
