/*
 * Turns the downloader's reports into the rows of a view, and the user's actions on a row into
 * calls on the downloader. Reports arrive by download key and find their entry in one map; actions
 * arrive by row and search the same map. Progress marks an entry active and feeds its estimator,
 * while the one-second timer writes the speed text and stops once no entry is active. An end
 * report or a cancel marks the entry finished, which lets clearFinished remove it.
 */
#include "libs/ft/DownloadsDialog.h"

#include "lib1/loc/Format.h"
#include "lib1/loc/Localize.h"
#include "lib1/plat/Exception.h"
#include "libs/ft/MessageCatalogue.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

  ft::MessageCatalogue catalogue;

  // Each file weighs as much as this many bytes, so that many small files
  // still move the bar.
  const uint64_t bytesPerFile = 7000;

  std::string text(const plat::DString& s) { return s.data() ? s.data() : ""; }

}

namespace ft {

  DownloadsDialog::DownloadsDialog(ShareDownloader* d, UI* view, DownloadSpeedEstimator::Clock c)
    : ui(view), downloader(d), clock(c), refreshTimer(this) {
    downloader->setCallback(this);
  }

  DownloadsDialog::~DownloadsDialog() {
    // Unregistered first, so that no report reaches the dialog while its rows go.
    downloader->setCallback(nullptr);
    for (auto& d : downloads) ui->removeRow(d.second.row);
    refreshTimer.stop();
  }

  DownloadsDialog::Entry* DownloadsDialog::entry(const DownloadKey& key) {
    // Null when the user has removed the row, whose download may still report. The pointer holds
    // until that entry is erased, since a map does not move its other entries.
    auto it = downloads.find(key);
    return it == downloads.end() ? nullptr : &it->second;
  }

  void DownloadsDialog::offer(Entry& e, std::initializer_list<int> actions) {
    std::vector<int> list(actions);
    e.row->setActions(static_cast<int>(list.size()), list.data());
  }

  void DownloadsDialog::setStatus(Entry& e, const std::string& text, bool failed) {
    e.status = text;
    e.row->setStatus(text.c_str(), failed);
  }

  std::string DownloadsDialog::speedStatus(Entry& e) {
    // The total and the readings both include bytesPerFile for each file, so the time left covers
    // files as well as bytes. The seconds are capped at INT_MAX before they are narrowed to int.
    uint64_t left = e.estimator.secondsRemaining(e.total);
    std::string status = LOC_TRANSLATE("ft_downloadsdialog_status_speed");
    status += text(loc::byteRateText(e.estimator.bytesPerSecond()));
    status += ", ";
    status += LOC_TRANSLATE("ft_downloadsdialog_status_remaining");
    if (left == DownloadSpeedEstimator::unknown)
      status += LOC_TRANSLATE("ft_downloadsdialog_status_unknown");
    else
      status += text(loc::durationText(static_cast<int>(std::min<uint64_t>(left, INT_MAX))));
    status += ".";
    return status;
  }

  void DownloadsDialog::startRefresh() {
    // A running timer is left alone, so frequent progress reports cannot put its expiry off.
    if (!refreshTimer.isRunning()) refreshTimer.start(1000);
  }

  void DownloadsDialog::updateClear() {
    bool any = false;
    for (const auto& d : downloads) any = any || d.second.finished;
    ui->setClearEnabled(any);
  }

  void DownloadsDialog::downloadAdded(const DownloadKey& key, const std::set<std::string>& topLevel) {
    ui->showWindow();
    // A server may number a share as it numbered an earlier one (offered
    // again, or a new session's): that row has had its day, and the new
    // download starts from nothing, not from its end.
    auto earlier = downloads.find(key);
    if (earlier != downloads.end()) {
      ui->removeRow(earlier->second.row);
      downloads.erase(earlier);
      updateClear();
    }
    Download* row = ui->createRow();
    ui->addRow(row);
    Entry& e = downloads[key];
    e.row = row;
    e.estimator = DownloadSpeedEstimator(clock);
    // An empty set counts as multiple too, as there is no single item to show.
    e.multiple = topLevel.size() != 1;
    offer(e, {PauseAction, CancelAction, OpenContainerAction});
    e.title.clear();
    // The names come in the set's order: b and a give the title "a, b".
    for (const std::string& name : topLevel) {
      if (!e.title.empty()) e.title += ", ";
      e.title += name;
    }
    row->setTitle(e.title.c_str());
    if (e.multiple) row->setMultipleIcon();
    row->showProgress();
    startRefresh();
  }

  void DownloadsDialog::setRootDir(const DownloadKey& key, const char* path) {
    if (Entry* e = entry(key)) e->rootDir = path;
  }

  void DownloadsDialog::fileStarted(const DownloadKey&, const char*) {}

  void DownloadsDialog::setIconPath(const DownloadKey& key, const char* path) {
    Entry* e = entry(key);
    // The first path stays, as it is also what OpenAction opens. A row for several items has no
    // such path.
    if (!e || e->multiple || !e->iconPath.empty()) return;
    e->iconPath = path;
    e->row->setIcon(path);
  }

  void DownloadsDialog::progress(const DownloadKey& key, uint64_t bytesDone, uint64_t totalBytes,
                                 uint64_t filesStarted, uint64_t fileCount) {
    Entry* e = entry(key);
    // A row that ended keeps its end until Retry clears it.
    if (!e || e->finished) return;
    // With 3000 of 10000 bytes done and 1 of 2 files started, done is 10000 and total 24000, so
    // the bar is set to 27306 of 65535.
    uint64_t done = bytesDone + filesStarted * bytesPerFile;
    uint64_t total = totalBytes + fileCount * bytesPerFile;
    if (total == 0) total = 1;
    // A peer may send more than it announced: the bar never wraps.
    uint64_t fraction = done * 65535 / total;
    e->row->setProgress(static_cast<uint16_t>(fraction > 65535 ? 65535 : fraction));
    e->active = true;
    e->total = total;
    e->estimator.addReading(done);
    // The refresh stops when it finds nothing running, which it does when
    // a slow server's first bytes come after it.
    startRefresh();
  }

  void DownloadsDialog::downloadStopped(const DownloadKey& key, const char* text, bool canRetry) {
    // Counted even when the row is gone, and before anything else, so that doAction sees an end
    // reported from within resume.
    endings++;
    Entry* e = entry(key);
    if (!e) return;
    if (e->iconPath.empty()) e->row->setIcon(e->title.c_str());
    if (canRetry)
      offer(*e, {RetryAction, CancelAction, RemoveAction, OpenContainerAction});
    else
      offer(*e, {RemoveAction, OpenContainerAction});
    e->row->hideProgress();
    e->active = false;
    // A download that can be retried is finished too, so clearFinished removes its row as well.
    e->finished = true;
    setStatus(*e, text, true);
    updateClear();
    ui->notifyFailed();
  }

  void DownloadsDialog::downloadComplete(const DownloadKey& key) {
    endings++;
    Entry* e = entry(key);
    if (!e) return;
    // Several items have no single path, so OpenAction is left out.
    if (e->multiple)
      offer(*e, {OpenContainerAction, RemoveAction});
    else
      offer(*e, {OpenAction, OpenContainerAction, RemoveAction});
    e->row->hideProgress();
    e->active = false;
    e->finished = true;
    setStatus(*e, LOC_TRANSLATE("ft_downloadsdialog_status_complete"), false);
    if (!e->iconPath.empty() && !e->multiple) e->row->setIcon(e->iconPath.c_str());
    updateClear();
    // The notice waits for the last active download. A paused one is not active and does not hold
    // it back.
    bool anyActive = false;
    for (const auto& d : downloads) anyActive = anyActive || d.second.active;
    if (!anyActive) ui->notifyFinished();
  }

  // Open must show the file this download saved, not the one that took
  // its name.
  void DownloadsDialog::fileRenamed(const DownloadKey& key, const char* from, const char* to) {
    Entry* e = entry(key);
    if (!e || e->iconPath != from) return;
    e->iconPath = to;
    e->row->setIcon(to);
  }

  void DownloadsDialog::showError(const char* text) {
    ui->showWindow();
    ui->showMessage(text);
  }

  bool DownloadsDialog::timerExpired(plat::Timer*) {
    bool anyActive = false;
    for (auto& d : downloads) {
      Entry& e = d.second;
      if (!e.active) continue;
      anyActive = true;
      // Rebuilt without waiting for progress: a stalled download's speed
      // falls and its time left turns unknown.
      std::string status = speedStatus(e);
      if (status != e.status) setStatus(e, status, false);
    }
    // False ends the refresh; progress, a resume or a new download starts it again.
    return anyActive;
  }

  void DownloadsDialog::doAction(int action, Download* row) {
    auto it = downloads.begin();
    while (it != downloads.end() && it->second.row != row) ++it;
    // A row no longer listed is ignored, whatever the action.
    if (it == downloads.end()) return;
    DownloadKey key = it->first;
    Entry& e = it->second;
    switch (action) {
    case PauseAction:
      downloader->pause(key);
      row->hideProgress();
      e.active = false;
      setStatus(e, LOC_TRANSLATE("ft_downloadsdialog_status_paused"), false);
      offer(e, {ResumeAction, CancelAction, OpenContainerAction});
      break;
    case ResumeAction:
    case RetryAction: {
      // The downloader may report an end before resume returns, and the row then keeps the status
      // and actions of that report. When resume answers false, the row is left alone too.
      unsigned before = endings;
      if (!downloader->resume(key) || endings != before) break;
      row->showProgress();
      e.active = true;
      e.finished = false;
      // Readings from before the break would count the idle time as slow download.
      e.estimator.clear();
      startRefresh();
      setStatus(e, "", false);
      offer(e, {PauseAction, CancelAction, OpenContainerAction});
      updateClear();
      break;
    }
    case CancelAction:
      // Called before the row is changed, so that a stop reported during the call is overwritten
      // by the cancelled status.
      downloader->cancel(key);
      row->hideProgress();
      e.finished = true;
      e.active = false;
      setStatus(e, LOC_TRANSLATE("ft_downloadsdialog_status_cancelled"), false);
      offer(e, {RemoveAction, OpenContainerAction});
      updateClear();
      break;
    case RemoveAction:
      ui->removeRow(row);
      // From here on e and it are invalid. The downloader is not told; later reports for this key
      // find no entry.
      downloads.erase(it);
      updateClear();
      break;
    case OpenAction:
      // Empty until setIconPath has named the saved file.
      if (!e.iconPath.empty()) ui->openPath(e.iconPath.c_str());
      break;
    case OpenContainerAction:
      if (!e.rootDir.empty()) ui->openPath(e.rootDir.c_str());
      break;
    default:
      throw plat::ExceptionFmt("Bad action value: %i", action);
    }
  }

  void DownloadsDialog::clearFinished() {
    // RemoveAction erases from downloads, so the rows are gathered before the first is removed.
    std::vector<Download*> rows;
    for (const auto& d : downloads)
      if (d.second.finished) rows.push_back(d.second.row);
    for (Download* row : rows) doAction(RemoveAction, row);
  }

  const char* DownloadsDialog::actionName(int action) {
    switch (action) {
    case PauseAction: return LOC_TRANSLATE("ft_downloadsdialog_action_pause");
    case ResumeAction: return LOC_TRANSLATE("ft_downloadsdialog_action_resume");
    case RetryAction: return LOC_TRANSLATE("ft_downloadsdialog_action_retry");
    case CancelAction: return LOC_TRANSLATE("ft_downloadsdialog_action_cancel");
    case RemoveAction: return LOC_TRANSLATE("ft_downloadsdialog_action_remove");
    case OpenAction: return LOC_TRANSLATE("ft_downloadsdialog_action_open");
    case OpenContainerAction: return LOC_TRANSLATE("ft_downloadsdialog_action_opencontainer");
    // NoAction ends here too, as it has no name.
    default: throw plat::ExceptionFmt("Bad action value: %i", action);
    }
  }

  const char* DownloadsDialog::emptyListText(bool server) {
    return server ? LOC_TRANSLATE("ft_downloadsdialog_emptylist_server")
                  : LOC_TRANSLATE("ft_downloadsdialog_emptylist_viewer");
  }

}
