// The downloads window when a download comes under the key of a row it
// already lists.

#include "libs/ft/DownloadsDialog.h"

#include "lib1/plat/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

  int64_t clockNow = 0;
  int64_t testClock() { return clockNow; }

  struct Row : ft::DownloadsDialog::Download {
    std::string status;
    uint16_t progress = 0;
    void setIcon(const char*) override {}
    void setMultipleIcon() override {}
    void setTitle(const char*) override {}
    void setProgress(uint16_t p) override { progress = p; }
    void showProgress() override {}
    void hideProgress() override {}
    void setStatus(const char* text, bool) override { status = text; }
    void setActions(int, const int*) override {}
  };

  struct View : ft::DownloadsDialog::UI {
    std::vector<std::unique_ptr<Row>> rows;
    void showWindow() override {}
    ft::DownloadsDialog::Download* createRow() override {
      rows.push_back(std::make_unique<Row>());
      return rows.back().get();
    }
    void addRow(ft::DownloadsDialog::Download*) override {}
    void removeRow(ft::DownloadsDialog::Download* row) override {
      rows.erase(std::find_if(rows.begin(), rows.end(), [row](const auto& r) { return r.get() == row; }));
    }
    void openPath(const char*) override {}
    void setClearEnabled(bool) override {}
    void notifyFinished() override {}
    void notifyFailed() override {}
  };

  // A server numbers a share as it numbered one the window still lists,
  // ended (complete, stopped or cancelled): the earlier row leaves, and
  // the new download's row shows its progress, speed and time left.
  TEST(DownloadsDialogSameKey, ADownloadUnderAListedRowsKeyShowsItsOwnProgress) {
    ft::ShareDownloader downloader;
    View view;
    ft::DownloadsDialog dialog(&downloader, &view, testClock);
    const ft::DownloadKey key{nullptr, 1};
    for (int ending : {0, 1, 2}) {
      SCOPED_TRACE(ending);
      dialog.downloadAdded(key, {"a.bin"});
      dialog.progress(key, 500, 1000, 1, 1);
      if (ending == 0) dialog.downloadComplete(key);
      if (ending == 1) dialog.downloadStopped(key, "Disk full", true);
      if (ending == 2) dialog.doAction(ft::DownloadsDialog::CancelAction, view.rows.back().get());

      dialog.downloadAdded(key, {"a.bin"});
      ASSERT_EQ(1u, view.rows.size());
      Row& row = *view.rows.back();
      for (uint64_t bytes : {100, 300}) {
        clockNow += plat::ticksPerSecond;
        dialog.progress(key, bytes, 1000000, 1, 1);
      }
      dialog.timerExpired(nullptr);
      EXPECT_LT(0, row.progress);
      EXPECT_EQ(0u, row.status.find("Speed: ")) << row.status;
      EXPECT_EQ(std::string::npos, row.status.find("unknown")) << row.status;
      dialog.downloadComplete(key);
    }
  }

} // namespace
