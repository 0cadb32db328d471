/*
 * Feeds share listings and file data to the download manager and checks what the client requests,
 * aborts and releases in reply. The files of a job come one at a time into temporary files; a
 * complete job is handed to shareDownloaded(), its share is released and its files are deleted.
 * RecordingConnMgr takes the place of the printing side and can cancel a job through progress().
 * sent() returns only the messages since its last call, so where a test calls it decides what the
 * next comparison sees.
 */
#include "libs/print/PrintDownloadMgr.h"

#include "lib1/plat/TempFile.h"
#include "libs/print/CPrintExtension.h"
#include "libs/print/PrintConnMgr.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

using namespace fttest;

namespace {

  // Keeps what each finished job held and answers progress as told.
  class RecordingConnMgr : public print::PrintConnMgr {
  public:
    using PrintConnMgr::PrintConnMgr;
    bool progress(rfb::Connection*, uint64_t completed, uint64_t total) override {
      reports.push_back(std::to_string(completed) + "/" + std::to_string(total));
      // False cancels the job. With cancelAt at 5 a report of 4 bytes goes on and one of 5
      // cancels; the default of UINT64_MAX lets everything through and 0 stops at the first
      // report.
      return completed < cancelAt;
    }
    void shareDownloaded(rfb::Connection*, uint32_t seq,
                         print::PrintDownloadMgr::JobShare& job) override {
      // The contents must be read during this call, because the temporary files are gone once the
      // job is done. The paths are kept so that leftovers() can check that.
      std::string text = std::to_string(seq) + ":";
      for (const auto& f : job.files) {
        text += " " + std::string(f.name) + "=" + zortest::ScratchDir::read(f.tempFile->getPath());
        paths.push_back(f.tempFile->getPath());
      }
      jobs.push_back(text);
    }
    void jobDropped(rfb::Connection*, const char* text) override { dropped.push_back(text); }
    std::vector<std::string> reports, jobs, paths, dropped;
    uint64_t cancelAt = UINT64_MAX;
  };

  class Jobs : public ::testing::Test {
  protected:
    Jobs() {
      setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    ~Jobs() override { unsetenv("TMPDIR"); }

    print::PrintDownloadMgr* d() {
      // The cast is not checked at run time; it relies on the print extension supplying this type
      // of download manager.
      return static_cast<print::PrintDownloadMgr*>(h.ext.getDownloadManager(h.conn()));
    }
    // Advertises and lists a share of the named files.
    void list(uint32_t seq, uint32_t flags, const std::vector<pdu::Entry>& files) {
      h.feed(pdu::shareCtrl(seq, 0, flags));
      Bytes entries;
      for (const pdu::Entry& e : files) {
        Bytes b = pdu::entry(e);
        entries.insert(entries.end(), b.begin(), b.end());
      }
      // An empty listing is the end mark, so a share without files goes straight to it. Sending it
      // twice would be logged as a duplicate.
      if (!files.empty()) h.feed(pdu::shareData(seq, static_cast<uint32_t>(files.size()), entries));
      h.feed(pdu::shareData(seq, 0, {}));
    }
    // Sends a requested file's bytes and its end.
    void serve(uint32_t share, uint32_t file, const std::string& data) {
      // Empty data ends a file, so an empty file consists of nothing but its end.
      if (!data.empty()) h.feed(pdu::fileData(share, file, Bytes(data.begin(), data.end())));
      h.feed(pdu::fileData(share, file, {}));
    }
    // The client's messages as "Type share/file path" lines.
    std::vector<std::string> sent() {
      // Lets the connection write what it has queued; otherwise the messages would show up only in
      // a later comparison.
      h.client.conn.notifyWriteReady();
      std::vector<std::string> out;
      for (const pdu::Pdu& p : h.sent()) {
        switch (p.type) {
        case pdu::ReqShare: out.push_back("ReqShare " + std::to_string(p.seq)); break;
        case pdu::ReqFile:
          out.push_back("ReqFile " + std::to_string(p.share) + "/" + std::to_string(p.file) + " " +
                        p.text + " window " + std::to_string(p.window));
          break;
        case pdu::AbortFile:
          out.push_back("AbortFile " + std::to_string(p.share) + "/" + std::to_string(p.file));
          break;
        case pdu::ReleaseShare: out.push_back("ReleaseShare " + std::to_string(p.seq)); break;
        // Other messages are listed by number, so an unexpected one makes an exact comparison fail
        // instead of going unnoticed.
        default: out.push_back("type " + std::to_string(p.type));
        }
      }
      return out;
    }
    // Files left in the temporary folder.
    int leftovers() {
      int n = 0;
      // Looks at the paths noted by shareDownloaded(), that is, at the files of jobs that were
      // handed over. Tests of cancelled jobs keep a path themselves.
      for (const std::string& p : mgr.paths) n += zortest::ScratchDir::read(p) != "<missing>";
      return n;
    }

    // The folder is declared first and so destroyed last, after the connection and its jobs have
    // let go of their files.
    zortest::ScratchDir tmp;
    print::CPrintExtension ext;
    RecordingConnMgr mgr{&ext};
    Harness h{&ext, true, false};
  };

}

TEST_F(Jobs, FilesComeOneAtATimeIntoPrivateFilesThenTheShareIsReleased) {
  list(5, 0x40, {fileEntry("job.ini", 3), fileEntry("a.ps", 4), fileEntry("b.ps", 0)});
  EXPECT_EQ((std::vector<std::string>{"ReqShare 5", "ReqFile 5/0 job.ini window 3"}), sent());
  // The state is 1 while a file is on its way and returns to 0 when no job is left.
  EXPECT_EQ(1, d()->getState());
  // A file's temporary file is made when it is requested, private to the
  // user, and only the file arriving holds a descriptor.
  struct stat st;
  plat::TempFile* ini = d()->tempFile({5, 0});
  ASSERT_NE(nullptr, ini);
  EXPECT_EQ(nullptr, d()->tempFile({5, 1}));
  EXPECT_EQ(1u, tmp.names().size());
  // The added 4 covers "/zrp", so the folder and the start of the file name are compared but not
  // the part that varies.
  EXPECT_EQ(0, strncmp(ini->getPath(), (tmp.path() + "/zrp").c_str(), tmp.path().size() + 4));
  ASSERT_EQ(0, stat(ini->getPath(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  serve(5, 0, "ini");
  EXPECT_EQ((std::vector<std::string>{"ReqFile 5/1 a.ps window 4"}), sent());
  EXPECT_EQ(2u, tmp.names().size());
  // The finished INI stays on disk for printing but is closed, so the folder holds two files and
  // only one is open.
  EXPECT_EQ(1, tmp.openDescriptors());
  serve(5, 1, "%!PS");
  EXPECT_EQ((std::vector<std::string>{"ReqFile 5/2 b.ps window 0"}), sent());
  serve(5, 2, "");
  EXPECT_EQ((std::vector<std::string>{"5: job.ini=ini a.ps=%!PS b.ps="}), mgr.jobs);
  EXPECT_EQ((std::vector<std::string>{"ReleaseShare 5"}), sent());
  // Progress counts over the whole job, not per file: 3 of 7 after the INI, then 3 + 4 = 7. The
  // empty third file adds no report.
  EXPECT_EQ((std::vector<std::string>{"3/7", "7/7"}), mgr.reports);
  EXPECT_EQ(0, leftovers());
  EXPECT_TRUE(d()->queuedJobs().empty());
  EXPECT_EQ(0, d()->getState());
}

TEST_F(Jobs, WaitingJobsGoLowestNumberFirst) {
  // Share 9 starts at once because nothing else is under way. Shares 20 and 12 then wait, and 12
  // goes first although it was listed later.
  list(9, 0x40, {fileEntry("j9", 1)});
  list(20, 0x40, {fileEntry("j20", 1)});
  list(12, 0x40, {fileEntry("j12", 1)});
  h.sent();
  serve(9, 0, "x");
  EXPECT_EQ((std::vector<std::string>{"ReleaseShare 9", "ReqFile 12/0 j12 window 1"}), sent());
  serve(12, 0, "y");
  serve(20, 0, "z");
  EXPECT_EQ((std::vector<std::string>{"9: j9=x", "12: j12=y", "20: j20=z"}), mgr.jobs);
}

TEST_F(Jobs, AJobWithoutFilesIsReleasedAtOnceAndTheNextStarts) {
  zortest::LogCapture log("DownloadManager");
  list(3, 0x40, {});
  EXPECT_EQ((std::vector<std::string>{"ReqShare 3", "ReleaseShare 3"}), sent());
  list(4, 0x40, {fileEntry("j", 1)});
  EXPECT_EQ((std::vector<std::string>{"ReqShare 4", "ReqFile 4/0 j window 1"}), sent());
  // A job without files must not be taken for a failed start, and it must not keep share 4 from
  // starting.
  EXPECT_EQ(0, log.count("startDownloading() failed"));
}

TEST_F(Jobs, ASharePastALimitIsRefusedAndTheSessionGoesOn) {
  const uint64_t max = print::PrintDownloadMgr::maxJobBytes;
  std::vector<pdu::Entry> tooMany;
  // The loop runs up to and including the limit, which gives 257 files, one too many.
  for (size_t i = 0; i <= print::PrintDownloadMgr::maxJobFiles; i++) tooMany.push_back(fileEntry("f" + std::to_string(i), 1));
  // The sizes probe the edge and the overflow of the sum. 3 + (max - 2) is one byte over the
  // limit. 3 + UINT64_MAX would wrap round to 2, and twice 2^63 to 0, so a plain addition would
  // let both pass.
  struct Case {
    uint32_t flags;
    std::vector<pdu::Entry> files;
    std::string reason;
  } cases[] = {
    {0x1, {fileEntry("job.ini", 3)}, "not a print job (flags 0x1)"},
    {0x40, tooMany, "more than 256 files"},
    {0x40, {fileEntry("job.ini", 3), fileEntry("a.ps", max - 2)}, "more than 2147483648 bytes"},
    {0x40, {fileEntry("job.ini", 3), fileEntry("a.ps", UINT64_MAX)}, "more than 2147483648 bytes"},
    {0x40, {fileEntry("a.ps", 1ull << 63), fileEntry("b.ps", 1ull << 63)}, "more than 2147483648 bytes"},
  };
  uint32_t seq = 10;
  for (const Case& c : cases) {
    // A new capture in each round keeps the count of 1 to the messages of that case alone.
    zortest::LogCapture log("DownloadManager");
    list(++seq, c.flags, c.files);
    EXPECT_EQ((std::vector<std::string>{"ReqShare " + std::to_string(seq), "ReleaseShare " + std::to_string(seq)}),
              sent()) << c.reason;
    EXPECT_EQ(1, log.count("Share " + std::to_string(seq) + " refused: " + c.reason)) << c.reason;
    EXPECT_TRUE(d()->queuedJobs().empty());
    // The refusal comes before any temporary file is made, so there is nothing to clean up.
    EXPECT_TRUE(tmp.names().empty());
  }
  // 3 + (max - 3) is exactly the limit, which is still allowed, and the job starts.
  list(++seq, 0x40, {fileEntry("job.ini", 3), fileEntry("a.ps", max - 3)});
  EXPECT_EQ((std::vector<std::string>{"ReqShare " + std::to_string(seq),
                                      "ReqFile " + std::to_string(seq) + "/0 job.ini window 3"}),
            sent());
}

TEST_F(Jobs, QueuedJobsHoldNoFilesAndTheQueueHasALimit) {
  zortest::LogCapture log("DownloadManager");
  std::vector<pdu::Entry> full;
  for (size_t i = 0; i < print::PrintDownloadMgr::maxJobFiles; i++) full.push_back(fileEntry("f" + std::to_string(i), 1));
  uint32_t seq = 1;
  // Queues shares 1 to 64 and leaves seq at 65, the number that is then refused. With 256 files
  // each this lists 16384 files, yet only one of them may exist on disk.
  for (; seq <= print::PrintDownloadMgr::maxQueuedJobs; seq++) list(seq, 0x40, full);
  EXPECT_EQ(print::PrintDownloadMgr::maxQueuedJobs, d()->queuedJobs().size());
  // Only the file being downloaded is on disk.
  EXPECT_EQ(1u, tmp.names().size());
  EXPECT_EQ(1, tmp.openDescriptors());
  sent();
  list(seq, 0x40, {fileEntry("j", 1)});
  EXPECT_EQ("ReleaseShare 65", sent().back());
  EXPECT_EQ(1, log.count("Share 65 refused: 64 jobs queued already"));
  // Once a job is done with, the next share is taken again.
  mgr.cancelAt = 0;
  // With cancelAt at 0 this single byte cancels job 1 and frees its place in the queue. Share 66
  // then takes it, which brings the count back to 64.
  h.feed(pdu::fileData(1, 0, Bytes(1, 'x')));
  mgr.cancelAt = UINT64_MAX;
  list(++seq, 0x40, {fileEntry("j", 1)});
  EXPECT_EQ(print::PrintDownloadMgr::maxQueuedJobs, d()->queuedJobs().size());
  EXPECT_EQ(1u, d()->queuedJobs().count(seq));
}

TEST_F(Jobs, TheSameNumberListedTwiceIsLogged) {
  zortest::LogCapture log("DownloadManager");
  list(3, 0x40, {fileEntry("j", 5)});
  // A second end of the listing for share 3 must not queue the job again.
  h.feed(pdu::shareData(3, 0, {}));
  EXPECT_EQ(1, log.count("endShare: Duplicate seq number 3"));
  EXPECT_EQ(1u, d()->queuedJobs().size());
}

TEST_F(Jobs, ACancelAbortsReleasesDeletesAndStartsTheNextJob) {
  list(5, 0x40, {fileEntry("job.ini", 2), fileEntry("a.ps", 10), fileEntry("b.ps", 10)});
  list(6, 0x40, {fileEntry("next.ini", 1)});
  h.sent();
  // The path is copied because the object it comes from is deleted with the job.
  std::string iniPath = d()->tempFile({5, 0})->getPath();
  serve(5, 0, "ok");
  h.sent();
  // The finished INI counts 2 bytes, so the first block of 3 brings the total to 5 and cancels.
  // The second block arrives for a file already given up and must not cause a second abort.
  mgr.cancelAt = 5;
  h.feed(pdu::fileData(5, 1, Bytes(3, 'a')));
  h.feed(pdu::fileData(5, 1, Bytes(3, 'b')));
  // The abort comes before the release, and only then is the next job requested. The third file,
  // b.ps, is never asked for.
  EXPECT_EQ((std::vector<std::string>{"AbortFile 5/1", "ReleaseShare 5", "ReqFile 6/0 next.ini window 1"}),
            sent());
  EXPECT_EQ("<missing>", zortest::ScratchDir::read(iniPath));
  // Bytes still under way for the cancelled file are dropped.
  h.feed(pdu::fileData(5, 1, Bytes(3, 'c')));
  mgr.cancelAt = UINT64_MAX;
  serve(6, 0, "n");
  EXPECT_EQ((std::vector<std::string>{"6: next.ini=n"}), mgr.jobs);
}

TEST_F(Jobs, MoreThanTheListedSizeCancelsTheJob) {
  list(5, 0x40, {fileEntry("job.ini", 2), fileEntry("a.ps", 4)});
  serve(5, 0, "ok");
  h.sent();
  // These 3 bytes fit the listed 4, but the next block would make 6, so the job is cancelled
  // rather than cut to size.
  h.feed(pdu::fileData(5, 1, Bytes(3, 'a')));
  h.feed(pdu::fileData(5, 1, Bytes(3, 'b')));
  EXPECT_EQ((std::vector<std::string>{"AbortFile 5/1", "ReleaseShare 5"}), sent());
  EXPECT_TRUE(mgr.jobs.empty());
  EXPECT_EQ(0, leftovers());
}

TEST_F(Jobs, AShortFileAServerErrorOrAFileNotMadeIsNeverPrinted) {
  list(5, 0x40, {fileEntry("job.ini", 2), fileEntry("a.ps", 4)});
  serve(5, 0, "ok");
  // The file ends after 2 of its 4 bytes, so it counts as incomplete and the whole job is dropped,
  // including the INI that arrived intact.
  serve(5, 1, "%!");
  EXPECT_TRUE(mgr.jobs.empty());
  list(7, 0x40, {fileEntry("job.ini", 2)});
  h.feed(pdu::fileError(7, 0, "gone"));
  // The end that follows the server's error must not turn the failed file into a complete one.
  h.feed(pdu::fileData(7, 0, {}));
  EXPECT_TRUE(mgr.jobs.empty());
  EXPECT_TRUE(d()->queuedJobs().empty());
  // Not even an empty file is complete without its temporary file.
  setenv("TMPDIR", tmp.at("missing").c_str(), 1);
  // An empty file in a folder that does not exist: 0 bytes listed and 0 received would look
  // complete, so the missing temporary file has to be noticed by itself.
  list(8, 0x40, {fileEntry("job.ini", 0)});
  serve(8, 0, "");
  EXPECT_TRUE(mgr.jobs.empty());
  EXPECT_TRUE(d()->queuedJobs().empty());
}

TEST_F(Jobs, AFullDiskCancelsTheJobAndDeletesItsFiles) {
  list(5, 0x40, {fileEntry("job.ini", 2), fileEntry("a.ps", 4)});
  h.sent();
  plat::TempFile* ini = d()->tempFile({5, 0});
  std::string iniPath = ini->getPath();
  // Writes to /dev/full fail as on a full disk. Placing it on the descriptor of the manager's open
  // file makes the next write fail without filling a real disk.
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ASSERT_GE(dup2(full, fileno(ini->file().get())), 0);
  close(full);
  h.feed(pdu::fileData(5, 0, Bytes(2, 'x')));
  EXPECT_EQ((std::vector<std::string>{"AbortFile 5/0", "ReleaseShare 5"}), sent());
  EXPECT_TRUE(mgr.jobs.empty());
  // The file is deleted by its path, which still works although its descriptor now leads to
  // another device.
  EXPECT_EQ("<missing>", zortest::ScratchDir::read(iniPath));
}

// The temporary folder on a file system of 4 MiB, whose reserve is 5 % of
// it.
TEST_F(Jobs, AJobTheDiskCannotSpareIsDroppedBeforeAndWhileWriting) {
  zortest::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  setenv("TMPDIR", disk.path().c_str(), 1);
  auto refusal = [](const std::string& path, const std::string& need, const std::string& free) {
    return "Not enough free disk space: " + path + " needs " + need + "; " + free +
           " is free and 204 KiB must stay free.";
  };
  // The files of a job together, before any is made.
  list(5, 0x40, {fileEntry("job.ini", 2), fileEntry("a.ps", 3 << 20), fileEntry("b.ps", 1 << 20)});
  EXPECT_EQ((std::vector<std::string>{"ReqShare 5", "ReleaseShare 5"}), sent());
  // No single file is too big, but 3 MiB, 1 MiB and 2 bytes together exceed what is free. The
  // message rounds the sum to 4 MiB.
  EXPECT_EQ((std::vector<std::string>{refusal(disk.path(), "4 MiB", "4 MiB")}), mgr.dropped);
  list(6, 0x40, {fileEntry("small.ini", 2)});
  EXPECT_EQ((std::vector<std::string>{"ReqShare 6", "ReqFile 6/0 small.ini window 2"}), sent());
  serve(6, 0, "ok");
  EXPECT_EQ((std::vector<std::string>{"6: small.ini=ok"}), mgr.jobs);

  // Something else takes the disk while a job comes.
  list(7, 0x40, {fileEntry("job.ini", 2), fileEntry("a.ps", 64 << 10)});
  // Finishing the INI makes the manager request a.ps and create its temporary file, so the disk
  // can be filled while that file is still empty.
  serve(7, 0, "ok");
  h.sent();
  ASSERT_NE(nullptr, d()->tempFile({7, 1}));
  std::string doc = d()->tempFile({7, 1})->getPath();
  std::string other = disk.at("other");
  FILE* f = fopen(other.c_str(), "w");
  ASSERT_NE(nullptr, f);
  // Flushing in each round makes the file system count the block before the space is checked
  // again. The loop ends at 100 KiB free, well below the 204 KiB reserve.
  for (std::string block(4096, 'o'); disk.available() > (100 << 10); fflush(f))
    fwrite(block.data(), 1, block.size(), f);
  fclose(f);
  h.feed(pdu::fileData(7, 1, Bytes(1000, 'a')));
  EXPECT_EQ((std::vector<std::string>{"AbortFile 7/1", "ReleaseShare 7"}), sent());
  // The check while writing names the document, not the folder, and its listed size of 64 KiB, not
  // the 1000 bytes that have just arrived.
  EXPECT_EQ(refusal(doc, "64 KiB", "100 KiB"), mgr.dropped.back());
  EXPECT_EQ((std::vector<std::string>{"other"}), disk.names());
  // Still only job 6: the dropped job 7 was never handed over, although its INI was complete.
  EXPECT_EQ(1u, mgr.jobs.size());
}

TEST_F(Jobs, AWithdrawnShareStillPrintsAndTheEndOfTheConnectionDeletesEverything) {
  list(5, 0x40, {fileEntry("job.ini", 2)});
  list(6, 0x40, {fileEntry("other.ini", 2)});
  // Code 1 withdraws the share after its listing has been queued. The download goes on all the
  // same and the job is handed over.
  h.feed(pdu::shareCtrl(5, 1, 0));
  serve(5, 0, "ok");
  EXPECT_EQ((std::vector<std::string>{"5: job.ini=ok"}), mgr.jobs);
  // Job 6 has started by now, since job 5 is done, and so it has a file on disk that the end of
  // the connection must remove.
  std::string pending = d()->tempFile({6, 0})->getPath();
  // Switching the extension off for the connection takes its download manager's unfinished jobs
  // with it.
  h.client.conn.enableExtension(&ext, false);
  EXPECT_EQ("<missing>", zortest::ScratchDir::read(pending));
}
