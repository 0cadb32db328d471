/*
 * Drives the viewer's side of printer sharing end to end: a printer is offered over a harness
 * connection, the test plays the server, and a private print server receives the jobs. The
 * fixture's helpers follow the protocol: offer() announces the share, fetchOffer() reads back its
 * one entry, and sendJob() pushes a share of files the other way. Results are judged by the
 * messages sent, the jobs recorded, the callback events and the files left in the temporary
 * folder. A test that expects printing must call offer() before sendJob(), because a job prints on
 * the queue that was offered.
 */
#include "libs/print/CPrintConnMgr.h"

#include "lib1/os/SystemInfo.h"
#include "lib1/plat/TempFile.h"
#include "libs/print/CPrintExtension.h"
#include "libs/print/PrintProgressCallback.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/Cupsd.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace fttest;

namespace {

  // Keeps progress, finish and error calls in one list, so a test can check their order relative
  // to each other and not just that they happened.
  class Reports : public print::UnixPrintProgressCallback {
  public:
    // Always answers true, so no test with this recorder shows what a refusal does.
    bool progress(uint32_t percent) override {
      events.push_back("progress " + std::to_string(percent));
      return true;
    }
    void finished() override { events.push_back("finished"); }
    void printError(const char* text) override { events.push_back(std::string("error ") + text); }
    std::vector<std::string> events;
  };

  // Expected printer names contain the machine's own name, so it is read at run time rather than
  // written into the tests.
  std::string host() { return std::string(os::getHostName().get()); }

  // The viewer's printing side on a 4.1 connection, with the private print
  // server's default queue "Office".
  class Printing : public ::testing::Test {
  protected:
    // TMPDIR must point at the scratch folder before a job arrives, since jobFiles() looks for the
    // job's temporary files there.
    Printing() {
      setenv("TMPDIR", tmp.path().c_str(), 1);
      cupsd.addQueue("Office");
    }
    // Also undoes the setenv() calls with which single tests move TMPDIR elsewhere.
    ~Printing() override { unsetenv("TMPDIR"); }

    // Offers the printer; the share number of the offer, 0 when none.
    uint32_t offer(bool makeDefault = true, bool scale = true) {
      h.ext.getUploadManager(h.conn());
      mgr.shareLocalPrinter(makeDefault, scale);
      // Messages wait in the connection until it may write; without this turn h.sent() would not
      // see the offer.
      h.client.conn.notifyWriteReady();
      uint32_t seq = 0;
      for (const pdu::Pdu& p : h.sent())
        if (p.type == pdu::ShareCtrl && p.code == 0) {
          // An offered printer carries exactly 0x80, while the print jobs coming back are marked
          // with 0x40.
          EXPECT_EQ(0x80u, p.flags);
          seq = p.seq;
        }
      return seq;
    }
    // What the server reads of the offer: the one entry's name and content.
    std::pair<std::string, std::string> fetchOffer(uint32_t seq) {
      h.feed(pdu::reqShare(seq, "", 0));
      h.client.conn.notifyWriteReady();
      std::vector<pdu::Entry> entries;
      for (const pdu::Pdu& p : h.sent())
        for (const pdu::Entry& e : p.entries) entries.push_back(e);
      EXPECT_EQ(1u, entries.size());
      // ASSERT macros cannot be used in a function that returns a value, so this check keeps
      // entries[0] from being read after the expectation above has failed.
      if (entries.empty()) return {};
      h.feed(pdu::reqFile(entries[0].name, seq, 1, 100000, 0, UINT64_MAX, 0));
      h.client.conn.notifyWriteReady();
      // The content may be split over several data messages, so they are joined before the length
      // is compared with the size given in the listing.
      std::string text;
      for (const pdu::Pdu& p : h.sent())
        if (p.type == pdu::FileData) text.append(p.data.begin(), p.data.end());
      EXPECT_EQ(entries[0].size, text.size());
      return {entries[0].name, text};
    }
    // The server sends a share of these files and serves them whole.
    void sendJob(uint32_t seq, uint32_t flags, const std::vector<std::string>& files) {
      // The order is that of a real transfer: announce the share, list its files, end the listing
      // with an empty one, then send each file by its position in the list. The listed sizes match
      // the data, as a file of another length would cost the whole job.
      h.feed(pdu::shareCtrl(seq, 0, flags));
      Bytes entries;
      for (size_t i = 0; i < files.size(); i++) {
        Bytes b = pdu::entry(fileEntry("f" + std::to_string(i), files[i].size()));
        entries.insert(entries.end(), b.begin(), b.end());
      }
      h.feed(pdu::shareData(seq, static_cast<uint32_t>(files.size()), entries));
      h.feed(pdu::shareData(seq, 0, {}));
      for (uint32_t i = 0; i < files.size(); i++) {
        h.feed(pdu::fileData(seq, i, Bytes(files[i].begin(), files[i].end())));
        // Empty data ends a file. The tests pass no empty file here; one would send this end mark
        // twice.
        h.feed(pdu::fileData(seq, i, {}));
      }
      h.client.conn.notifyWriteReady();
    }
    // Reading h.sent() uses the messages up, so ask once per share: a second call for the same
    // number would find nothing.
    bool released(uint32_t seq) {
      for (const pdu::Pdu& p : h.sent())
        if (p.type == pdu::ReleaseShare && p.seq == seq) return true;
      return false;
    }
    // Temporary files of jobs still in the folder.
    int jobFiles() {
      // Job files are recognised by the prefix "zrp", so other files a test puts in the folder do
      // not count.
      int n = 0;
      DIR* d = opendir(tmp.path().c_str());
      while (dirent* e = readdir(d)) n += strncmp(e->d_name, "zrp", 3) == 0;
      closedir(d);
      return n;
    }

    // Members are destroyed in reverse order: the connection goes first, then the manager, and
    // only then the extension and the reports the manager was given pointers to.
    zortest::Cupsd cupsd;
    zortest::ScratchDir tmp;
    Reports reports;
    print::CPrintExtension ext;
    print::CPrintConnMgr mgr{&ext, &reports};
    Harness h{&ext, true, false};
  };

  // Copies=3 is there to be ignored: the job test expects it in the log but not among the print
  // options.
  const std::string ini = "[Document]\nName=Quarterly\nCopies=3\n[ZorPrinterInfo]\nRealPrinterName=Office\n";
  // The comment in the second line tells the two documents apart in the print server's record of a
  // job.
  const std::string docA = "%!PS\n%first\nshowpage\n";
  const std::string docB = "%!PS\n%second\nshowpage\n";

}

TEST_F(Printing, TheDefaultQueueIsOfferedWithItsPaperSize) {
  // The two names for A4 paper give different codes, 9 and 10, and a name without a code drops the
  // PaperSize line altogether instead of writing a placeholder. The Letter row also covers
  // MakeDefault=0.
  struct Case {
    const char* media;
    bool makeDefault;
    const char* paperLine;
  } cases[] = {
    {"A4", true, "PaperSize=9\n"},
    {"iso_a4_210x297mm", true, "PaperSize=10\n"},
    {"Letter", false, "PaperSize=1\n"},
    {"Unknown", true, ""},
  };
  for (const Case& c : cases) {
    // The option has to be set before the offer, because the offer's content is built from it. All
    // rounds share one connection, so each makes a new offer.
    cupsd.setUserOption("Office", std::string("media=") + c.media);
    uint32_t seq = offer(c.makeDefault);
    ASSERT_NE(0u, seq) << c.media;
    std::pair<std::string, std::string> got = fetchOffer(seq);
    EXPECT_EQ("Office via Zor from " + host(), got.first);
    EXPECT_EQ(std::string("[ZorPrinting]\nVersion=1.0\n[PrintSettings]\nPrintFormats=PS\nMakeDefault=") +
                (c.makeDefault ? "1" : "0") + "\n" + c.paperLine +
                "[ZorPrinterInfo]\nRealPrinterName=Office\n",
              got.second)
      << c.media;
  }
}

TEST_F(Printing, NoMediaOptionAndNoDestination) {
  zortest::LogCapture log("CPrintConnMgr");
  // An empty media value is treated like an unknown one: no PaperSize line, but the printer is
  // still offered.
  cupsd.setUserOption("Office", "media=");
  uint32_t seq = offer();
  ASSERT_NE(0u, seq);
  EXPECT_EQ(std::string::npos, fetchOffer(seq).second.find("PaperSize"));
  EXPECT_EQ(1, log.count("Default printer is 'Office'"));
}

TEST(PaperSize, TheHintsRowElseTheSmallestPaperThatHoldsThePage) {
  // A known hint wins even when the page is larger: 842 x 1191 with hint 9 stays 9, while without
  // a hint it becomes 8. An unknown hint such as 77 falls back to the search, and -1 means no
  // hint. Width and height are not swapped to make a page fit, so 1224 x 792 gives 4 but 792 x
  // 1224 gives 3. A page larger than all papers gives -1.
  struct Case {
    int width, height, hint, code;
  } cases[] = {
    {595, 842, 9, 9},   {600, 800, -1, 30}, {612, 792, -1, 1},  {1224, 792, -1, 4},
    {792, 1224, -1, 3}, {100, 100, -1, 31}, {842, 1191, 9, 9},  {842, 1191, -1, 8},
    {2000, 3000, -1, -1}, {2000, 3000, 10, 10}, {595, 842, 77, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.code, print::CPrintConnMgrBase::choosePaperSize(c.width, c.height, c.hint))
      << c.width << " x " << c.height << " hint " << c.hint;
}

TEST_F(Printing, AJobPrintsEachDocumentInOrderTitledFromItsIni) {
  zortest::LogCapture log("PrintIniFile");
  // Offered without scaling, which is why no job below may carry fitplot.
  ASSERT_NE(0u, offer(true, false));
  sendJob(30, 0x40, {ini, docA, docB});
  // The first file of a share is the INI and each one after it becomes a job of its own. Three
  // files with Copies=3 therefore make two jobs, not six.
  std::vector<std::string> jobs = cupsd.waitForJobs(2);
  ASSERT_EQ(2u, jobs.size());
  EXPECT_EQ(0u, jobs[0].find("Quarterly|"));
  EXPECT_NE(std::string::npos, jobs[0].find("|%first"));
  EXPECT_NE(std::string::npos, jobs[1].find("|%second"));
  for (const std::string& j : jobs) {
    EXPECT_EQ(std::string::npos, j.find("copies")) << j;
    EXPECT_EQ(std::string::npos, j.find("fitplot")) << j;
    EXPECT_NE(std::string::npos, j.find("|application/postscript|")) << j;
  }
  EXPECT_EQ(1, log.count("ini document copies number (3)"));
  EXPECT_TRUE(released(30));
  EXPECT_EQ(0, jobFiles());
  ASSERT_FALSE(reports.events.empty());
  EXPECT_EQ("finished", reports.events.back());
  // The last event is "finished", so the one before it must show that progress reached the full
  // 100.
  EXPECT_EQ("progress 100", reports.events[reports.events.size() - 2]);
}

TEST_F(Printing, OnlyTheOfferedQueuePrints) {
  // Both queues exist and could take the job, so the result shows that the printer named in the
  // INI does not decide where it goes.
  cupsd.addQueue("Other", false);
  zortest::LogCapture log("CPrintConnMgr");
  ASSERT_NE(0u, offer());
  sendJob(30, 0x40, {"[ZorPrinterInfo]\nRealPrinterName=Other\n[Document]\nName=Elsewhere\n", docA});
  std::vector<std::string> jobs = cupsd.waitForJobs(1);
  ASSERT_EQ(1u, jobs.size());
  EXPECT_NE("<missing>", zortest::ScratchDir::read(cupsd.output("Office")));
  // read() gives "<missing>" for a file that does not exist, which here means the queue printed
  // nothing.
  EXPECT_EQ("<missing>", zortest::ScratchDir::read(cupsd.output("Other")));
  EXPECT_EQ(1, log.count("Print job names printer 'Other'; printing on 'Office'"));
}

TEST_F(Printing, WithoutAnOfferNothingPrints) {
  // Without an offer there is no queue to print on, yet the share must still be released so that
  // the server is not left waiting for it.
  sendJob(30, 0x40, {ini, docA});
  EXPECT_TRUE(released(30));
  EXPECT_TRUE(cupsd.waitForJobs(1, 500).empty());
}

TEST_F(Printing, ASharesWithoutTheJobFlagIsNotPrinted) {
  ASSERT_NE(0u, offer());
  // Flags 0x1 lack the job bit 0x40, so the share is refused once listed. The file data sent after
  // that has to be ignored without leaving temporary files.
  sendJob(30, 0x1, {ini, docA});
  EXPECT_TRUE(released(30));
  EXPECT_EQ(0, jobFiles());
  for (const std::string& e : reports.events) EXPECT_NE("finished", e);
  EXPECT_TRUE(cupsd.waitForJobs(1, 500).empty());
}

TEST_F(Printing, ABadIniIsReportedReleasedAndTheSessionGoesOn) {
  ASSERT_NE(0u, offer());
  // "Name" has no equals sign, and the second INI's section has no closing bracket. Each costs
  // only its own job, and share 32 proves that the connection still prints afterwards.
  sendJob(30, 0x40, {"[Document]\nName\n", docA});
  EXPECT_TRUE(released(30));
  sendJob(31, 0x40, {"[Document\n", docA});
  EXPECT_TRUE(released(31));
  EXPECT_EQ(0, jobFiles());
  std::vector<std::string> errors;
  for (const std::string& e : reports.events)
    if (e.rfind("error ", 0) == 0) errors.push_back(e);
  EXPECT_EQ((std::vector<std::string>{"error bad Name/Value pair", "error bad Section"}), errors);
  sendJob(32, 0x40, {ini, docB});
  EXPECT_EQ(1u, cupsd.waitForJobs(1).size());
}

TEST_F(Printing, EachFailedDocumentIsReportedAndTheNextOneStillPrints) {
  ASSERT_NE(0u, offer());
  // The queue exists but refuses jobs, so each of the two documents fails by itself. Two errors
  // show that the first failure does not end the loop over the documents.
  cupsd.accept("Office", false);
  sendJob(30, 0x40, {ini, docA, docB});
  std::vector<std::string> errors;
  for (const std::string& e : reports.events)
    if (e.rfind("error ", 0) == 0) errors.push_back(e);
  ASSERT_EQ(2u, errors.size());
  // The text after the colon is the print server's own reason, so only the beginning is compared.
  for (const std::string& e : errors)
    EXPECT_EQ(0u, e.find("error Failed to print 'Quarterly' to printer 'Office': ")) << e;
  cupsd.accept("Office", true);
  sendJob(31, 0x40, {ini, docB});
  EXPECT_EQ(1u, cupsd.waitForJobs(1).size());
}

TEST_F(Printing, AJobTheDiskCannotSpareIsReportedAndTheNextOnePrints) {
  zortest::SmallDisk disk(4 << 20);
  // Mounting a small file system is not possible everywhere, so the test is skipped with the
  // reason instead of failing.
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  setenv("TMPDIR", disk.path().c_str(), 1);
  ASSERT_NE(0u, offer());
  h.feed(pdu::shareCtrl(30, 0, 0x40));
  // Only the size of 8 MiB is announced and no data follows: the job is refused on its listing.
  // The 204 KiB in the message are 5 % of the 4 MiB disk, 204.8 KiB, rounded down.
  h.feed(pdu::shareData(30, 1, pdu::entry(fileEntry("big.ps", 8 << 20))));
  h.feed(pdu::shareData(30, 0, {}));
  h.client.conn.notifyWriteReady();
  EXPECT_TRUE(released(30));
  // The progress report is finished before the error is given, and this order is part of the
  // check.
  EXPECT_EQ((std::vector<std::string>{"finished", "error Not enough free disk space: " + disk.path() +
                                                  " needs 8 MiB; 4 MiB is free and 204 KiB must stay free."}),
            reports.events);
  sendJob(31, 0x40, {ini, docB});
  EXPECT_EQ(1u, cupsd.waitForJobs(1).size());
  EXPECT_TRUE(disk.names().empty());
}

TEST_F(Printing, TheDebugFileIsNewPrivateAndNamedInTheLog) {
  ParamOverride debug("_EnablePrintDebug", "1");
  // The trailing slash must not be doubled in the file's path: the logged path is compared below
  // with one joined by a single slash.
  std::string slashed = tmp.path() + "/";
  setenv("TMPDIR", slashed.c_str(), 1);
  // A planted link under the old fixed name is left alone.
  tmp.write("victim", "keep");
  ASSERT_EQ(0, symlink(tmp.at("victim").c_str(), tmp.at("zorprint_sharedprinter_debug.txt").c_str()));
  zortest::LogCapture log("CPrintConnMgr");
  ASSERT_NE(0u, offer());
  std::string path;
  DIR* d = opendir(tmp.path().c_str());
  // Finds the new file by its 28 character prefix and passes over the planted link, whose name
  // starts the same way.
  while (dirent* e = readdir(d))
    if (strncmp(e->d_name, "zorprint_sharedprinter_debug", 28) == 0 &&
        strcmp(e->d_name, "zorprint_sharedprinter_debug.txt") != 0)
      path = tmp.at(e->d_name);
  closedir(d);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(1, log.count("DEBUG: Save printer details '" + path + "'"));
  EXPECT_EQ(0600, zortest::ScratchDir::modeOf(path));
  std::string text = zortest::ScratchDir::read(path);
  EXPECT_EQ(0u, text.find("Platform: Linux "));
  EXPECT_EQ(std::string::npos, text.find('\0')) << "the printer's terminator stays out of the file";
  EXPECT_NE(std::string::npos, text.find("Printer name: Office via Zor from " + host() + "\n"));
  EXPECT_NE(std::string::npos, text.find("\n-------------- INI FILE --------------\n\n[ZorPrinting]\n"));
  EXPECT_NE(std::string::npos, text.find("\n-------------- PPD FILE --------------\n\n*PPD-Adobe"));
  // Had the debug file been written through the link, this content would have been replaced.
  EXPECT_EQ("keep", zortest::ScratchDir::read(tmp.at("victim")));
}

TEST(PrintingWithoutCups, NothingIsOffered) {
  // Does its work only in the process started by the next test, where the library is hidden; in an
  // ordinary run it skips itself.
  if (!zortest::Cupsd::cupsHidden()) GTEST_SKIP() << "runs inside WithoutTheLibrary";
  // One of the expected messages is logged at level 100, so the capture has to reach that far.
  zortest::LogCapture log("CPrintConnMgr", false, 100);
  print::CPrintExtension ext;
  print::CPrintConnMgr mgr(&ext, nullptr);
  // These two messages come from constructing the manager; the one about cupsGetDests appears only
  // once a printer is to be shared.
  EXPECT_TRUE(log.has("CUPS not found - print functionality will be disabled", 30));
  EXPECT_TRUE(log.has("Function cupsSetPasswordCB not found in cups[2] library", 100));
  Harness h(&ext, true, false);
  h.ext.getUploadManager(h.conn());
  mgr.shareLocalPrinter(true, true);
  h.client.conn.notifyWriteReady();
  EXPECT_TRUE(h.sent().empty());
  EXPECT_TRUE(log.has("Function cupsGetDests not found in cups[2] library", 30));
}

TEST(PrintingWithoutCups, WithoutTheLibrary) {
  // A negative status means the hidden environment could not be set up, which is no failure;
  // otherwise it is the child's result, 0 when its test passed.
  int status = zortest::Cupsd::runWithoutCups("PrintingWithoutCups.NothingIsOffered");
  if (status < 0) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(0, status);
}

TEST(PrintingWithoutPrinters, GettingTheDefaultPrinterFails) {
  // The print server runs but has no queue: the library loads, and the offer fails at the search
  // for a default printer.
  zortest::Cupsd cupsd;
  zortest::LogCapture log("CPrintConnMgr");
  print::CPrintExtension ext;
  print::CPrintConnMgr mgr(&ext, nullptr);
  Harness h(&ext, true, false);
  h.ext.getUploadManager(h.conn());
  mgr.shareLocalPrinter(true, true);
  h.client.conn.notifyWriteReady();
  EXPECT_TRUE(h.sent().empty());
  EXPECT_EQ(1, log.count("Getting default printer failed"));
}
