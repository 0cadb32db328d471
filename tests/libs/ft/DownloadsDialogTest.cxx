/*
 * Checks the model behind the downloads window: which text, icon, progress and buttons a row shows
 * as its download goes on, fails, ends or is replaced. Fake rows and views store what the dialog
 * tells them. Some tests call the dialog's callbacks directly, with keys the downloader knows
 * nothing about; others run a real downloader over a scripted connection, so that reports arrive
 * in their true order. Progress only feeds the figures, while the status text is rebuilt by the
 * refresh timer, which tests fire by hand or through the timer manager. Rows belong to the view
 * and die when they are removed.
 */
#include "libs/ft/DownloadsDialog.h"

#include "lib1/loc/Format.h"
#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"
#include "libs/ft/DownloadManager.h"
#include "libs/ft/ShareProxy.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

  using Dlg = ft::DownloadsDialog;

  // Keeps the latest value of each setter. The dialog reports progress as an unsigned number, so
  // -1 means that none was reported yet.
  struct Row : Dlg::Download {
    void setIcon(const char* path) override { icon = path; }
    void setMultipleIcon() override { icon = "<several>"; }
    void setTitle(const char* text) override { title = text; }
    void setProgress(uint16_t p) override { progress = p; }
    void showProgress() override { barShown = true; }
    void hideProgress() override { barShown = false; }
    void setStatus(const char* text, bool f) override {
      status = text;
      failed = f;
    }
    void setActions(int count, const int* a) override { actions.assign(a, a + count); }

    std::string icon, title, status;
    int progress = -1;
    bool barShown = false, failed = false;
    std::vector<int> actions;
  };

  // A row comes from createRow as a bare pointer and is owned from addRow on.
  struct View : Dlg::UI {
    void showWindow() override { shown++; }
    Dlg::Download* createRow() override { return new Row; }
    void addRow(Dlg::Download* row) override { rows.emplace_back(static_cast<Row*>(row)); }
    void removeRow(Dlg::Download* row) override {
      // Erasing destroys the row, so a test must not use its pointer afterwards. The row has to be
      // in the list, since erasing the end is undefined.
      rows.erase(std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.get() == row; }));
    }
    void openPath(const char* path) override { opened.push_back(path); }
    void setClearEnabled(bool on) override { clearEnabled = on; }
    void notifyFinished() override { finished++; }
    void notifyFailed() override { failed++; }
    void showMessage(const char* text) override { message = text; }

    std::vector<std::unique_ptr<Row>> rows;
    std::vector<std::string> opened;
    std::string message;
    int shown = 0, finished = 0, failed = 0;
    bool clearEnabled = false;
  };

  class Model : public ::testing::Test {
  protected:
    // The keys of these tests differ in their number alone.
    ft::DownloadKey key(int n) { return {nullptr, static_cast<uint64_t>(n)}; }
    Row* add(int n, std::set<std::string> names) {
      dlg.downloadAdded(key(n), names);
      // Without a root, the action that opens the containing folder would have no path to open.
      dlg.setRootDir(key(n), "/fetch/");
      return view.rows.back().get();
    }

    // Declared before the dialog, like the view and the downloader, so that all three still exist
    // while the dialog is destroyed.
    plat::TimerManager timers{true};
    View view;
    ft::ShareDownloader downloader;
    Dlg dlg{&downloader, &view};
  };

  using Actions = std::vector<int>;

  // The window over a real downloader and a share advertised on a scripted
  // connection; each test lists the share's entries.
  struct ShareWindow {
    ShareWindow() { manager->shareAdvertised(5, 1); }
    // Starts downloading the listed entries into folder: their row.
    Row* download(const std::string& folder) {
      ft::ShareProxy* proxy = new ft::ShareProxy(manager);
      downloader.startDownload(proxy, folder.c_str());
      // The caller's reference goes at once, so a download that is still running has to hold its
      // own. The row is added inside startDownload, which may also have ended the download by the
      // time it returns.
      proxy->release();
      return view.rows.back().get();
    }

    fttest::Harness h;
    zortest::ScratchDir dir;
    plat::TimerManager timers{true};
    View view;
    ft::ShareDownloader downloader;
    Dlg dlg{&downloader, &view};
    ft::DownloadManager* manager = h.ext.getDownloadManager(h.conn());
  };

}

TEST_F(Model, RowsAreTitledAndGetTheirIcons) {
  Row* one = add(1, {"a.txt"});
  EXPECT_EQ("a.txt", one->title);
  dlg.setIconPath(key(1), "/fetch/a.txt");
  // A path that does not belong to the row's single item leaves the icon alone.
  dlg.setIconPath(key(1), "/fetch/other");
  EXPECT_EQ("/fetch/a.txt", one->icon);
  EXPECT_TRUE(one->barShown);
  EXPECT_EQ((Actions{Dlg::PauseAction, Dlg::CancelAction, Dlg::OpenContainerAction}), one->actions);

  Row* two = add(2, {"b", "a"});
  EXPECT_EQ("a, b", two->title);
  // With several items, the first path made is enough to show the common icon.
  dlg.setIconPath(key(2), "/fetch/a");
  EXPECT_EQ("<several>", two->icon);
  EXPECT_EQ(2, view.shown);

  // Failing before anything was made: the icon follows the name.
  Row* three = add(3, {"gone.pdf"});
  dlg.downloadStopped(key(3), "boom", false);
  EXPECT_EQ("gone.pdf", three->icon);
}

TEST_F(Model, ProgressCountsEachFileAsSevenThousandBytesAndNeverWraps) {
  Row* row = add(1, {"a"});
  dlg.progress(key(1), 0, 0, 4, 10);
  // 4 of 10 files started count as 28000 of 70000 even without a byte, which gives 26214 of 65535.
  EXPECT_EQ(static_cast<int>(28000ull * 65535 / 70000), row->progress);
  // The status waits for the refresh timer; one reading gives no speed
  // and no time left.
  EXPECT_EQ("", row->status);
  EXPECT_TRUE(dlg.timerExpired(nullptr));
  EXPECT_EQ("Speed: " + std::string(loc::byteRateText(0).data()) + ", Remaining: unknown.", row->status);
  // More bytes done than the total, as when a file grew: 907000 of 7010 must stop at the full bar,
  // not wrap round in 16 bits.
  dlg.progress(key(1), 900000, 10, 1, 1);
  EXPECT_EQ(65535, row->progress);
}

// A server whose first bytes come after the first refresh: the refresh
// stopped, finding nothing running, and the bytes start it again.
TEST_F(Model, FirstBytesAfterARefreshStillGetAStatus) {
  Row* row = add(1, {"a"});
  // Lets the refresh fire and stop; -1 means that no timer is waiting. Only then do the bytes
  // below show that progress starts it again.
  ASSERT_TRUE(zortest::waitUntil([&] {
    timers.processTimers();
    return timers.msUntilNext() == -1;
  }));
  dlg.progress(key(1), 0, 10, 0, 0);
  EXPECT_TRUE(zortest::waitUntil([&] {
    timers.processTimers();
    return !row->status.empty();
  }));
}

// The refresh timer rebuilds the status without progress: a server that
// stops sending is not shown at its last speed.
TEST(ModelClock, AStalledDownloadsSpeedFallsAndItsTimeLeftIsUnknown) {
  // Static, so that the clock's lambda needs no capture and can serve as a plain function pointer.
  static int64_t now;
  now = 100 * plat::ticksPerSecond;
  plat::TimerManager timers{true};
  View view;
  ft::ShareDownloader downloader;
  Dlg dlg(&downloader, &view, [] { return now; });
  const ft::DownloadKey k{nullptr, 1};
  dlg.downloadAdded(k, {"big.iso"});
  Row* row = view.rows.back().get();
  auto status = [](uint64_t rate, const char* left) {
    return "Speed: " + std::string(loc::byteRateText(rate).data()) + ", Remaining: " + left + ".";
  };
  // The starting point of the speed: a single reading has nothing to be compared with.
  dlg.progress(k, 0, 4000000, 0, 0);
  now += 2 * plat::ticksPerSecond;
  dlg.progress(k, 2000000, 4000000, 0, 0);
  dlg.timerExpired(nullptr);
  // 2000000 bytes in 2 seconds, and as many still to come: 2 seconds left.
  EXPECT_EQ(status(1000000, loc::durationText(2).data()), row->status);

  // No more bytes: each tick shows a lower speed, then no time left.
  now += 2 * plat::ticksPerSecond;
  EXPECT_TRUE(dlg.timerExpired(nullptr));
  // The same bytes now spread over 4 seconds, so the speed halves and the time left doubles.
  EXPECT_EQ(status(500000, loc::durationText(4).data()), row->status);
  now += 3 * plat::ticksPerSecond;
  dlg.timerExpired(nullptr);
  // 7 seconds since the start, 5 of them without new bytes: the speed is still shown, but no time
  // left is promised.
  EXPECT_EQ(status(2000000 / 7, "unknown"), row->status);
  // Bytes again: the time left comes back.
  now += plat::ticksPerSecond;
  dlg.progress(k, 3000000, 4000000, 0, 0);
  dlg.timerExpired(nullptr);
  // 3000000 bytes in 8 seconds make 375000 a second; the last 1000000 need 2.67 seconds, shown as
  // 3.
  EXPECT_EQ(status(375000, loc::durationText(3).data()), row->status);
}

// A server numbers a share as it numbered one the window still lists,
// ended (complete, stopped or cancelled): the earlier row leaves, and the
// new download's row shows its progress, speed and time left.
TEST(ModelClock, ADownloadUnderAListedRowsKeyShowsItsOwnProgress) {
  static int64_t now;
  now = 100 * plat::ticksPerSecond;
  View view;
  ft::ShareDownloader downloader;
  Dlg dlg(&downloader, &view, [] { return now; });
  const ft::DownloadKey k{nullptr, 1};
  // 0 completes the first download, 1 stops it with a retry offered, 2 cancels it from its row.
  for (int ending : {0, 1, 2}) {
    SCOPED_TRACE(ending);
    dlg.downloadAdded(k, {"a.bin"});
    dlg.progress(k, 500, 1000, 1, 1);
    if (ending == 0) dlg.downloadComplete(k);
    if (ending == 1) dlg.downloadStopped(k, "Disk full", true);
    if (ending == 2) dlg.doAction(Dlg::CancelAction, view.rows.back().get());

    // The earlier row is destroyed here, so the new one is looked up again instead of using an old
    // pointer.
    dlg.downloadAdded(k, {"a.bin"});
    ASSERT_EQ(1u, view.rows.size());
    Row& row = *view.rows.back();
    // Two readings a second apart, the fewest that give a speed. They start below the 500 bytes of
    // the earlier download, whose readings must not be mixed in.
    for (uint64_t bytes : {100, 300}) {
      now += plat::ticksPerSecond;
      dlg.progress(k, bytes, 1000000, 1, 1);
    }
    dlg.timerExpired(nullptr);
    EXPECT_LT(0, row.progress);
    EXPECT_EQ(0u, row.status.find("Speed: ")) << row.status;
    EXPECT_EQ(std::string::npos, row.status.find("unknown")) << row.status;
    // Leaves an ended row behind, which the next round replaces first.
    dlg.downloadComplete(k);
  }
}

TEST(ModelStates, RowsFollowTheStateTable) {
  const ft::DownloadKey k{nullptr, 1};
  struct Case {
    const char* name;
    std::function<void(Dlg&, Row*)> act;
    Actions actions;
    std::string status;
    bool failed;
    bool clearable;
  };
  // A stop is flagged as failed, while a cancel is an end without a failure. A paused row is not
  // clearable, because it can still go on. Retry is offered only if the stop allows it.
  const std::vector<Case> cases = {
    {"stopped, can retry", [&](Dlg& m, Row*) { m.downloadStopped(k, "disk full", true); },
     {Dlg::RetryAction, Dlg::CancelAction, Dlg::RemoveAction, Dlg::OpenContainerAction}, "disk full", true, true},
    {"stopped", [&](Dlg& m, Row*) { m.downloadStopped(k, "gone", false); },
     {Dlg::RemoveAction, Dlg::OpenContainerAction}, "gone", true, true},
    {"complete", [&](Dlg& m, Row*) { m.downloadComplete(k); },
     {Dlg::OpenAction, Dlg::OpenContainerAction, Dlg::RemoveAction}, "Download complete", false, true},
    {"paused", [&](Dlg& m, Row* r) { m.doAction(Dlg::PauseAction, r); },
     {Dlg::ResumeAction, Dlg::CancelAction, Dlg::OpenContainerAction}, "Download paused.", false, false},
    {"cancelled", [&](Dlg& m, Row* r) { m.doAction(Dlg::CancelAction, r); },
     {Dlg::RemoveAction, Dlg::OpenContainerAction}, "Download cancelled.", false, true},
    // Nothing to resume: the row stays as it was.
    {"resume refused", [&](Dlg& m, Row* r) { m.doAction(Dlg::ResumeAction, r); },
     {Dlg::PauseAction, Dlg::CancelAction, Dlg::OpenContainerAction}, "", false, false},
  };
  for (const Case& c : cases) {
    plat::TimerManager timers{true};
    View v;
    // The downloader never started this key: pausing and cancelling still change the row, while
    // resuming finds nothing to resume.
    ft::ShareDownloader d;
    Dlg m(&d, &v);
    m.downloadAdded(k, {"a"});
    Row* row = v.rows.back().get();
    c.act(m, row);
    EXPECT_EQ(c.actions, row->actions) << c.name;
    EXPECT_EQ(c.status, row->status) << c.name;
    EXPECT_EQ(c.failed, row->failed) << c.name;
    EXPECT_EQ(c.clearable, v.clearEnabled) << c.name;
    // The bar stays only where the download is still shown as running; a pause hides it too.
    EXPECT_EQ(c.name == std::string("resume refused"), row->barShown) << c.name;
  }
}

TEST_F(Model, OpenFollowsAFileSavedUnderAnotherName) {
  Row* row = add(1, {"big"});
  dlg.setIconPath(key(1), "/fetch/big");
  // A rename of some other file must not change what this row opens.
  dlg.fileRenamed(key(1), "/fetch/other", "/fetch/other (1)");
  dlg.fileRenamed(key(1), "/fetch/big", "/fetch/big (1)");
  dlg.downloadComplete(key(1));
  EXPECT_EQ("/fetch/big (1)", row->icon);
  dlg.doAction(Dlg::OpenAction, row);
  EXPECT_EQ((std::vector<std::string>{"/fetch/big (1)"}), view.opened);
}

TEST_F(Model, SeveralItemsCompleteWithoutOpen) {
  Row* row = add(1, {"a", "b"});
  dlg.downloadComplete(key(1));
  EXPECT_EQ((Actions{Dlg::OpenContainerAction, Dlg::RemoveAction}), row->actions);
  // The icon is set on completion even though no path was ever reported.
  EXPECT_EQ("<several>", row->icon);
}

TEST_F(Model, ClearRemovesExactlyTheFinishedRows) {
  add(1, {"a"});
  Row* running = add(2, {"b"});
  add(3, {"c"});
  // A completed and a failed row stand on either side of a running one, so clearing has to take
  // out the first and the last and leave the middle.
  dlg.downloadComplete(key(1));
  dlg.downloadStopped(key(3), "gone", false);
  EXPECT_TRUE(view.clearEnabled);
  dlg.clearFinished();
  ASSERT_EQ(1u, view.rows.size());
  EXPECT_EQ(running, view.rows[0].get());
  EXPECT_FALSE(view.clearEnabled);
}

TEST_F(Model, FinishedIsToldOnlyWhenNothingRuns) {
  add(1, {"a"});
  add(2, {"b"});
  dlg.progress(key(1), 1, 10, 1, 1);
  dlg.progress(key(2), 1, 10, 1, 1);
  dlg.downloadComplete(key(1));
  // The second download still runs, so its neighbour's end is not announced.
  EXPECT_EQ(0, view.finished);
  dlg.downloadStopped(key(2), "gone", false);
  // A stop is announced as a failure and does not count as finished, though nothing runs after it.
  // The completion that follows finds no other row running and is announced.
  EXPECT_EQ(1, view.failed);
  dlg.downloadComplete(key(2));
  EXPECT_EQ(1, view.finished);
  // Nothing runs any more: the refresh stops.
  EXPECT_FALSE(dlg.timerExpired(nullptr));
}

TEST_F(Model, OpenActsOnlyOnKnownPathsAndRemovedRowsHearNothing) {
  Row* row = add(1, {"a.txt"});
  // No path was reported yet, so there is nothing to open and the action does nothing.
  dlg.doAction(Dlg::OpenAction, row);
  EXPECT_TRUE(view.opened.empty());
  dlg.setIconPath(key(1), "/fetch/a.txt");
  dlg.doAction(Dlg::OpenAction, row);
  dlg.doAction(Dlg::OpenContainerAction, row);
  EXPECT_EQ((std::vector<std::string>{"/fetch/a.txt", "/fetch/"}), view.opened);

  EXPECT_THROW(dlg.doAction(9, row), plat::Exception);
  EXPECT_THROW(Dlg::actionName(0), plat::Exception);
  EXPECT_STREQ("Remove from list", Dlg::actionName(Dlg::RemoveAction));

  dlg.doAction(Dlg::RemoveAction, row);
  EXPECT_TRUE(view.rows.empty());
  // The row's key is no longer listed. Late reports for it are dropped without a notice to the
  // user, since the downloader may still speak of a download whose row is gone.
  dlg.progress(key(1), 1, 2, 1, 1);
  dlg.downloadStopped(key(1), "late", true);
  dlg.downloadComplete(key(1));
  EXPECT_EQ(0, view.failed + view.finished);

  // An error without a key belongs to no row and goes to the view as a message.
  dlg.showError("No folder");
  EXPECT_EQ("No folder", view.message);
}

TEST(ModelWithDownloader, ARetryThatEndsAtOnceKeepsItsEnd) {
  ShareWindow w;
  w.dir.write("blocker", "");
  // A folder, which needs no bytes from the server: once it can be made, the download is complete.
  w.manager->addEntry(new ft::ShareEntry("d", 1, 0, 0, 0, 0));
  // A file where the folder must go stops the download before anything is made.
  Row* row = w.download(w.dir.at("blocker/sub"));
  EXPECT_TRUE(row->failed);
  ASSERT_EQ((Actions{Dlg::RetryAction, Dlg::CancelAction, Dlg::RemoveAction, Dlg::OpenContainerAction}),
            row->actions);

  ASSERT_EQ(0, unlink(w.dir.at("blocker").c_str()));
  // The retry completes before doAction returns. If the dialog set the row to running after
  // starting it, that would overwrite the end, and the row would show a bar for good.
  w.dlg.doAction(Dlg::RetryAction, row);
  EXPECT_EQ("Download complete", row->status);
  EXPECT_FALSE(row->barShown);
  EXPECT_EQ((Actions{Dlg::OpenAction, Dlg::OpenContainerAction, Dlg::RemoveAction}), row->actions);
  EXPECT_NE(-1, zortest::ScratchDir::modeOf(w.dir.at("blocker/sub/d")));
}

// A share whose second file cannot be saved, while its first still comes:
// the first file's bytes do not turn the failed row back into a download
// in progress, and the refresh leaves its failure.
TEST(ModelWithDownloader, AFailureKeepsItsRowWhileAnEarlierFileStillComes) {
  std::string arabic;
  for (int i = 0; i < 300; i++) arabic += "\xd8\xb9";
  // Three ways to fail on the second entry: 259 bytes and 300 two-byte letters both exceed the 255
  // bytes that common file systems allow for a name, and 1 PiB is more than the disk has free.
  struct Case {
    std::string name;
    uint64_t size;
  } cases[] = {{std::string(259, 'n'), 4}, {arabic, 4}, {"huge", uint64_t(1) << 50}};
  for (const Case& c : cases) {
    ShareWindow w;
    w.manager->addEntry(new ft::ShareEntry("good", 0, 4, 0, 0, 0));
    w.manager->addEntry(new ft::ShareEntry(c.name.c_str(), 0, c.size, 0, 0, 0));
    Row* row = w.download(w.dir.path());
    // The failure comes while the download is being started, when the first file has already been
    // requested.
    ASSERT_TRUE(row->failed) << c.size;
    std::string failure = row->status;
    // The first file's number is 0, its place in the listing. Its bytes are accepted although the
    // row has failed.
    w.h.feed(fttest::pdu::fileData(5, 0, fttest::Bytes(4, 'g')));
    w.dlg.timerExpired(nullptr);
    EXPECT_EQ(failure, row->status) << c.size;
    EXPECT_TRUE(row->failed);
    EXPECT_FALSE(row->barShown);
    EXPECT_EQ((Actions{Dlg::RetryAction, Dlg::CancelAction, Dlg::RemoveAction, Dlg::OpenContainerAction}),
              row->actions);
    // The end of the first file finishes that file, not the download: its content is on disk, but
    // the row keeps its failure and no finish is announced.
    w.h.feed(fttest::pdu::fileData(5, 0, {}));
    EXPECT_EQ("gggg", zortest::ScratchDir::read(w.dir.at("good")));
    EXPECT_EQ(failure, row->status);
    EXPECT_EQ(1, w.view.failed);
    EXPECT_EQ(0, w.view.finished);
  }
}

#include "lib1/loc/Localize.h"

#include <unistd.h>

namespace samekey {

  using fttest::Harness;
  namespace pdu = zortest::filetransfer;

  // Keeps the title and the status alone. The namespace sets it apart from the fuller Row above.
  class Row : public ft::DownloadsDialog::Download {
  public:
    void setIcon(const char*) override {}
    void setMultipleIcon() override {}
    void setTitle(const char* t) override { title = t; }
    void setProgress(uint16_t) override {}
    void showProgress() override {}
    void hideProgress() override {}
    void setStatus(const char* t, bool) override { status = t; }
    void setActions(int, const int*) override {}
    std::string title, status;
  };

  // Owns its rows through bare pointers: they are deleted on removal or, if still listed, at the
  // end.
  class Rows : public ft::DownloadsDialog::UI {
  public:
    ~Rows() override { for (Row* r : rows) delete r; }
    void showWindow() override {}
    ft::DownloadsDialog::Download* createRow() override { return new Row; }
    void addRow(ft::DownloadsDialog::Download* r) override { rows.push_back(static_cast<Row*>(r)); }
    void removeRow(ft::DownloadsDialog::Download* r) override {
      rows.erase(std::find(rows.begin(), rows.end(), r));
      delete r;
    }
    void openPath(const char*) override {}
    void setClearEnabled(bool) override {}
    void notifyFinished() override {}
    void notifyFailed() override {}
    std::vector<Row*> rows;
  };

  // Offers one file of that size under seq and downloads it.
  void offer(Harness& h, ft::ShareDownloader& sd, uint32_t seq, const std::string& name, size_t size,
             const std::string& folder) {
    // Fills the listing by hand instead of through fed messages; the share's proxy is taken once
    // the listing is complete.
    ft::DownloadManager* m = h.ext.getDownloadManager(h.conn());
    m->shareAdvertised(seq, 1);
    m->addEntry(new ft::ShareEntry(name.c_str(), 0, size, 0, 0, 0));
    m->listingComplete(seq);
    // The reference is given back on leaving the function, also if startDownload throws.
    std::unique_ptr<ft::ShareProxy, void (*)(ft::ShareProxy*)> proxy(
      h.ext.getShareProxy(), [](ft::ShareProxy* p) { p->release(); });
    sd.startDownload(proxy.get(), folder.c_str());
  }

}

// A share numbered again while its earlier download still runs: the new
// row's download starts from nothing, is fetched, and ends its row; the
// earlier one, whose row left, goes with it.
TEST(DownloadsDialogSameKey, TheNewDownloadRunsInPlaceOfTheEarlierOne) {
  zortest::ScratchDir dir;
  samekey::Harness h;
  ft::ShareDownloader sd;
  samekey::Rows ui;
  // Declared last and so destroyed first, while the rows and the downloader it uses still exist.
  ft::DownloadsDialog dlg(&sd, &ui);
  samekey::offer(h, sd, 1, "a", 4, dir.path());
  samekey::offer(h, sd, 2, "other", 4, dir.path());
  samekey::offer(h, sd, 1, "b", 4, dir.path());
  // The row of "a" has left, "other" stays in front, and "b" comes last.
  ASSERT_EQ(ui.rows.size(), 2u);
  samekey::Row* row = ui.rows.back();
  ASSERT_EQ(row->title, "b");
  EXPECT_EQ(row->status, "");
  bool requested = false;
  // "a" was offered under number 1 as well, so the share alone would not prove that the new file
  // was asked for; the name has to match too.
  for (const samekey::pdu::Pdu& p : h.sent())
    requested = requested || (p.type == samekey::pdu::ReqFile && p.share == 1 && p.text == "b");
  EXPECT_TRUE(requested);
  // Share 1, file 0 was also the key of "a". The bytes must reach the new download, which creates
  // "b".
  h.feed(samekey::pdu::fileData(1, 0, {'b', 'b', 'b', 'b'}));
  h.feed(samekey::pdu::fileData(1, 0, {}));
  // Looked up by its key, so the comparison does not depend on the wording.
  std::string complete = LOC_TRANSLATE("ft_downloadsdialog_status_complete");
  EXPECT_EQ(row->status, complete);
  EXPECT_EQ(access((dir.path() + "/b").c_str(), F_OK), 0);
  // Cancel on the other row leaves this one as it ended.
  dlg.doAction(ft::DownloadsDialog::CancelAction, ui.rows.front());
  EXPECT_EQ(row->status, complete);
}
