#include "libs/ft/ShareDownloader.h"

#include "libs/ft/DownloadManager.h"
#include "libs/ft/ShareProxy.h"
#include "libs/ft/UnixFileTransferManager.h"
#include "tests/libs/ft/DownloadRecorder.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>

using namespace fttest;
using zortest::ScratchDir;

namespace {

  struct Item {
    std::string name;
    std::string content; // "/" makes a folder
    int mode = -1;
  };

  class Downloader : public ::testing::Test {
  protected:
    Downloader() : rec(dir.path() + "/") { sd.setCallback(&rec); }

    ft::DownloadManager* manager() { return h.ext.getDownloadManager(h.conn()); }
    // Offers the items as a new share and downloads them into the folder.
    void start(const std::vector<Item>& items, const std::string& folder) {
      manager()->shareAdvertised(++seq, 1);
      for (const Item& i : items) {
        bool isFolder = i.content == "/";
        auto* e = new ft::ShareEntry(i.name.c_str(), isFolder ? 1 : 0, isFolder ? 0 : i.content.size(), 0, 0, 0);
        if (i.mode >= 0) e->attributes.push_back(ft::UnixFileTransferManager::makeUnixAttribute(i.mode));
        manager()->addEntry(e);
        contents[i.name] = i.content;
      }
      // As the end of a listing does: the extension keeps the proxy, so that
      // the end of the connection detaches it.
      manager()->listingComplete(seq);
      h.sent();
      std::unique_ptr<ft::ShareProxy, void (*)(ft::ShareProxy*)> proxy(
        h.ext.getShareProxy(), [](ft::ShareProxy* p) { p->release(); });
      sd.startDownload(proxy.get(), folder.c_str());
    }
    void start(const std::vector<Item>& items) { start(items, dir.path()); }
    // The files requested since the last look.
    std::vector<pdu::Pdu> requests() {
      std::vector<pdu::Pdu> out;
      for (pdu::Pdu& p : h.sent())
        if (p.type == pdu::ReqFile) out.push_back(p);
        else others.push_back(p);
      return out;
    }
    void serve(const pdu::Pdu& request) {
      const std::string& text = contents[request.text];
      if (!text.empty()) h.feed(pdu::fileData(request.share, request.file, Bytes(text.begin(), text.end())));
      h.feed(pdu::fileData(request.share, request.file, {}));
    }
    // Serves every request, also those that answers lead to.
    void serveAll() {
      for (std::vector<pdu::Pdu> r = requests(); !r.empty(); r = requests())
        for (const pdu::Pdu& p : r) serve(p);
    }
    // The file numbers of the messages of that type sent since others was
    // last cleared.
    std::set<uint32_t> filesSent(uint32_t type) {
      requests();
      std::set<uint32_t> files;
      for (const pdu::Pdu& p : others)
        if (p.type == type) files.insert(p.file);
      return files;
    }
    bool released() {
      requests();
      for (const pdu::Pdu& p : others)
        if (p.type == pdu::ReleaseShare && p.seq == seq) return true;
      return false;
    }

    ScratchDir dir, outside;
    Harness h;
    DownloadRecorder rec;
    ft::ShareDownloader sd;
    std::map<std::string, std::string> contents;
    std::vector<pdu::Pdu> others;
    uint32_t seq = 4;
  };

  int masked(int mode) {
    mode_t mask = umask(0);
    umask(mask);
    return mode & ~static_cast<int>(mask);
  }

  std::string read(const ScratchDir& d, const std::string& name) { return ScratchDir::read(d.at(name)); }

}

TEST_F(Downloader, TakenNamesGetTheFirstFreeNumber) {
  dir.write("notes.txt", "old");
  dir.write("notes (1).txt", "old");
  dir.write("README", "old");
  // Left by a download cut short: a temporary name takes no name.
  dir.write("report.pdf.part", "old");
  mkdir(dir.at("data").c_str(), 0755);
  start({{"notes.txt", "new notes"}, {"README", "new readme"}, {"data", "/"}, {"data/sub", "/"},
         {"data/sub/x.txt", "x"}, {"fresh", "f"}, {"report.pdf", "new report"}});
  serveAll();
  EXPECT_EQ("new notes", read(dir, "notes (2).txt"));
  EXPECT_EQ("new readme", read(dir, "README (1)"));
  EXPECT_EQ("new report", read(dir, "report.pdf"));
  EXPECT_EQ("old", read(dir, "report.pdf.part"));
  EXPECT_EQ("x", read(dir, "data (1)/sub/x.txt"));
  EXPECT_EQ("f", read(dir, "fresh"));
  EXPECT_EQ("old", read(dir, "notes.txt"));
  EXPECT_TRUE(rec.has("complete"));
  EXPECT_TRUE(rec.has("icon notes (2).txt"));
  EXPECT_TRUE(released());
}

// A temporary name takes no name the share lists, and one of a file in
// flight moves aside for a name another download wants.
TEST_F(Downloader, TemporaryNamesTakeNoFinalNames) {
  start({{"a", "1"}, {"a (1)", "2"}, {"a.part", "3"}});
  std::vector<pdu::Pdu> listed = requests();
  ASSERT_EQ(3u, listed.size());
  start({{"b", "4"}});
  std::vector<pdu::Pdu> first = requests();
  start({{"b.part", "5"}});
  serveAll();
  for (const pdu::Pdu& p : listed) serve(p);
  for (const pdu::Pdu& p : first) serve(p);
  EXPECT_EQ((std::vector<std::string>{"a", "a (1)", "a.part", "b", "b.part"}), dir.names());
  EXPECT_EQ("1", read(dir, "a"));
  EXPECT_EQ("2", read(dir, "a (1)"));
  EXPECT_EQ("3", read(dir, "a.part"));
  EXPECT_EQ("4", read(dir, "b"));
  EXPECT_EQ("5", read(dir, "b.part"));
}

// A file whose name another program took meanwhile leaves alone the
// numbered name a file in flight here will take.
TEST_F(Downloader, ANumberedNameHeldByAFileInFlightIsSkipped) {
  start({{"a", "1"}});
  std::vector<pdu::Pdu> first = requests();
  start({{"a", "2"}});
  std::vector<pdu::Pdu> second = requests();
  ASSERT_EQ(1u, first.size());
  ASSERT_EQ(1u, second.size());
  dir.write("a", "mine");
  h.feed(pdu::fileData(first[0].share, first[0].file, Bytes{'1'}));
  h.feed(pdu::fileData(first[0].share, first[0].file, {}));
  h.feed(pdu::fileData(second[0].share, second[0].file, Bytes{'2'}));
  h.feed(pdu::fileData(second[0].share, second[0].file, {}));
  EXPECT_EQ((std::vector<std::string>{"a", "a (1)", "a (2)"}), dir.names());
  EXPECT_EQ("mine", read(dir, "a"));
  EXPECT_EQ("2", read(dir, "a (1)"));
  EXPECT_EQ("1", read(dir, "a (2)"));
}

// A temporary name moved aside skips the names the share lists too: one
// of them still in flight would otherwise find its own name taken.
TEST_F(Downloader, AMovedTemporaryNameTakesNoListedName) {
  start({{"a", "1"}, {"a.1.part", "2"}});
  std::vector<pdu::Pdu> listed = requests();
  ASSERT_EQ(2u, listed.size());
  start({{"a.part", "3"}});
  serveAll();
  serve(listed[1]);
  serve(listed[0]);
  EXPECT_EQ((std::vector<std::string>{"a", "a.1.part", "a.part"}), dir.names());
  EXPECT_EQ("1", read(dir, "a"));
  EXPECT_EQ("2", read(dir, "a.1.part"));
  EXPECT_EQ("3", read(dir, "a.part"));
}

// Another program took the name while the file came: the file takes the
// next free one and the report says which.
TEST_F(Downloader, AFileWhoseNameWasTakenMeanwhileIsReportedUnderItsNewName) {
  start({{"r.txt", "new"}});
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(1u, r.size());
  dir.write("r.txt", "theirs");
  serve(r[0]);
  EXPECT_EQ("theirs", read(dir, "r.txt"));
  EXPECT_EQ("new", read(dir, "r (1).txt"));
  EXPECT_EQ((std::vector<std::string>{"renamed r.txt to r (1).txt", "complete"}),
            std::vector<std::string>(rec.lines.end() - 2, rec.lines.end()));
}

// Two shares pushed one after the other into one folder: a file still being
// received holds its name.
TEST_F(Downloader, AFileInFlightHoldsItsNameForAnotherDownload) {
  start({{"a", "first"}});
  std::vector<pdu::Pdu> first = requests();
  start({{"a", "second"}});
  std::vector<pdu::Pdu> second = requests();
  ASSERT_EQ(1u, first.size());
  ASSERT_EQ(1u, second.size());
  h.feed(pdu::fileData(second[0].share, second[0].file, Bytes{'2'}));
  h.feed(pdu::fileData(second[0].share, second[0].file, {}));
  h.feed(pdu::fileData(first[0].share, first[0].file, Bytes{'1'}));
  h.feed(pdu::fileData(first[0].share, first[0].file, {}));
  EXPECT_EQ("1", read(dir, "a"));
  EXPECT_EQ("2", read(dir, "a (1)"));
}

// Nothing a download that ends unfinished made stays behind empty: neither
// the folders of its share nor those it made for a file.
TEST_F(Downloader, FoldersLeftEmptyGoWhenTheDownloadFailsOrIsCancelled) {
  for (bool cancelled : {false, true}) {
    std::string top = cancelled ? "c" : "f";
    start({{top, "/"}, {top + "/empty", "/"}, {top + "/x/a", "1"}, {top + "/y/b", "2"}, {"done", "3"}});
    std::vector<pdu::Pdu> r = requests();
    ASSERT_EQ(3u, r.size());
    serve(r[2]);
    if (cancelled) {
      h.feed(pdu::fileData(r[0].share, r[0].file, Bytes{'1'}));
      sd.cancel(rec.key);
    } else {
      // The file beside the failed one runs on to its own end.
      h.feed(pdu::fileError(r[0].share, r[0].file, "gone"));
      EXPECT_EQ("", read(dir, top + "/y/b.part")) << top;
      h.feed(pdu::fileError(r[1].share, r[1].file, "gone too"));
    }
    EXPECT_EQ((std::vector<std::string>{"done"}), dir.names()) << top;
    ASSERT_EQ(0, unlink(dir.at("done").c_str()));
  }
}

// A stop that Retry can mend removes the empty folders too, and Retry makes
// the share's own again.
TEST_F(Downloader, AStopLeavesNoFolderAndRetryMakesTheShareFoldersAgain) {
  dir.write("a.b", "");
  for (int i = 1; i <= ft::ShareDownloader::maxTries; i++) dir.write("a (" + std::to_string(i) + ").b", "");
  start({{"e", "/", 0750}, {"e/inner", "/"}, {"a.b", "x"}});
  EXPECT_TRUE(rec.has("stopped, can retry: Too many name clashes"));
  EXPECT_EQ("<missing>", read(dir, "e"));
  ASSERT_EQ(0, unlink(dir.at("a.b").c_str()));
  EXPECT_TRUE(sd.resume(rec.key));
  serveAll();
  EXPECT_EQ("x", read(dir, "a.b"));
  EXPECT_EQ(masked(0750), ScratchDir::modeOf(dir.at("e")));
  EXPECT_EQ(masked(0755), ScratchDir::modeOf(dir.at("e/inner")));
  EXPECT_EQ("complete", rec.lines.back());
}

// Resumed onto a disk that filled meanwhile, a file still coming is aborted
// with the refusal instead of pausing again.
TEST_F(Downloader, ResumeOntoAFullDiskEndsTheFileWithTheRefusal) {
  zortest::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  start({{"a", "aaaa"}}, disk.path());
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(1u, r.size());
  sd.pause(rec.key);
  h.feed(pdu::fileData(r[0].share, r[0].file, Bytes{'a', 'a'}));
  ASSERT_TRUE(disk.fill("filler"));
  EXPECT_FALSE(sd.resume(rec.key));
  EXPECT_EQ("stopped: Not enough free disk space: " + disk.at("a") +
              " needs 4 bytes; 0 bytes is free and 204 KiB must stay free.",
            rec.lines.back());
  requests();
  size_t aborts = 0;
  for (const pdu::Pdu& p : others) aborts += p.type == pdu::AbortFile;
  EXPECT_EQ(1u, aborts);
  EXPECT_EQ((std::vector<std::string>{"filler"}), disk.names());
}

// The first write after the resume is short, as the file has part of a
// page on disk: the same refusal, at once, also for a file whose end came.
TEST_F(Downloader, ResumeOntoADiskThatFilledWithAShortWriteRefusesTheFile) {
  zortest::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  for (bool endCame : {false, true}) {
    std::string name = endCame ? "ended" : "coming";
    std::string content(30000, 'c');
    start({{name, content}}, disk.path());
    std::vector<pdu::Pdu> r = requests();
    ASSERT_EQ(1u, r.size());
    h.feed(pdu::fileData(r[0].share, r[0].file, Bytes{'c'}));
    sd.pause(rec.key);
    h.feed(pdu::fileData(r[0].share, r[0].file, Bytes(20000, 'c')));
    if (endCame) h.feed(pdu::fileData(r[0].share, r[0].file, Bytes(content.size() - 20001, 'c')));
    if (endCame) h.feed(pdu::fileData(r[0].share, r[0].file, {}));
    ASSERT_TRUE(disk.fill("filler"));
    sd.resume(rec.key);
    EXPECT_EQ(0u, rec.lines.back().find("stopped: Not enough free disk space: " + disk.at(name) + " needs "))
      << rec.lines.back();
    EXPECT_EQ((std::vector<std::string>{"filler"}), disk.names());
    ASSERT_EQ(0, unlink(disk.at("filler").c_str()));
  }
}

TEST_F(Downloader, AThousandTakenNamesStopTheDownload) {
  dir.write("a.b", "");
  for (int i = 1; i <= ft::ShareDownloader::maxTries; i++) dir.write("a (" + std::to_string(i) + ").b", "");
  start({{"a.b", "x"}});
  EXPECT_TRUE(rec.has("stopped, can retry: Too many name clashes"));
  EXPECT_TRUE(requests().empty());
}

TEST_F(Downloader, SlotsBoundTheFilesInFlight) {
  std::vector<Item> items;
  for (int i = 0; i < 10; i++) items.push_back({"f" + std::to_string(i), std::string(i, 'x')});
  {
    ParamOverride one("ftConcurrency", "1");
    start(items);
  }
  for (int i = 0; i < 10; i++) {
    std::vector<pdu::Pdu> r = requests();
    ASSERT_EQ(1u, r.size()) << i;
    EXPECT_EQ("f" + std::to_string(i), r[0].text);
    serve(r[0]);
  }
  EXPECT_TRUE(rec.has("complete"));
  EXPECT_EQ(std::string(9, 'x'), read(dir, "f9"));

  ScratchDir other;
  ft::ShareDownloader eight;
  manager()->shareAdvertised(++seq, 1);
  for (const Item& i : items) manager()->addEntry(new ft::ShareEntry(i.name.c_str(), 0, 1, 0, 0, 0));
  ft::ShareProxy* proxy = new ft::ShareProxy(manager());
  eight.startDownload(proxy, other.path().c_str());
  proxy->release();
  EXPECT_EQ(8u, requests().size());
  eight.cancel({manager(), seq});
}

TEST_F(Downloader, AShareOfFoldersCompletesAtOnceWithTheirModesLast) {
  start({{"top", "/", 0555}, {"top/inner", "/", 0750}});
  EXPECT_EQ((std::vector<std::string>{"added top", "icon top", "icon top/inner", "complete", "root "}),
            rec.lines);
  EXPECT_EQ(masked(0555), ScratchDir::modeOf(dir.at("top")));
  EXPECT_EQ(masked(0750), ScratchDir::modeOf(dir.at("top/inner")));
  EXPECT_TRUE(released());
  EXPECT_FALSE(sd.resume(rec.key));
  sd.cancel(rec.key);
}

TEST_F(Downloader, FoldersStayPrivateWhileFilesArrive) {
  start({{"ro", "/", 0555}, {"ro/f", "data", 0644}});
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(0700, ScratchDir::modeOf(dir.at("ro")));
  serve(r[0]);
  EXPECT_EQ("data", read(dir, "ro/f"));
  EXPECT_EQ(masked(0555), ScratchDir::modeOf(dir.at("ro")));
}

TEST_F(Downloader, AStreamFailureEndsTheDownload) {
  {
    ParamOverride one("ftConcurrency", "1");
    start({{"a", "1"}, {"b", "2"}});
  }
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(1u, r.size());
  h.feed(pdu::fileError(r[0].share, r[0].file, "gone"));
  EXPECT_EQ("stopped: gone", rec.lines.back());
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ("<missing>", read(dir, "a"));
  EXPECT_FALSE(sd.resume(rec.key));
}

TEST_F(Downloader, EmptyFolderTextAndEmptyShare) {
  EXPECT_THROW(start({{"a", "1"}}, ""), plat::Exception);
  EXPECT_TRUE(rec.lines.empty());
  h.sent();
  start({});
  EXPECT_TRUE(rec.lines.empty());
  EXPECT_TRUE(released());
}

TEST_F(Downloader, ALinkInTheFolderIsNeverFollowed) {
  ASSERT_EQ(0, symlink(outside.path().c_str(), dir.at("tree").c_str()));
  start({{"tree", "/"}, {"tree/f", "inside"}});
  serveAll();
  EXPECT_EQ("inside", read(dir, "tree (1)/f"));
  EXPECT_EQ("<missing>", read(outside, "f"));
}

TEST_F(Downloader, AFolderSwappedForALinkStopsItAndRetryGoesOn) {
  {
    ParamOverride one("ftConcurrency", "1");
    start({{"d", "/"}, {"d/a", "A"}, {"d/b", "B"}});
  }
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(1u, r.size());
  ASSERT_EQ(0, rename(dir.at("d").c_str(), dir.at("moved").c_str()));
  ASSERT_EQ(0, symlink(outside.path().c_str(), dir.at("d").c_str()));
  serve(r[0]);
  EXPECT_EQ(0u, rec.lines.back().find("stopped, can retry: open: "));
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ("A", read(dir, "moved/a"));
  EXPECT_EQ("<missing>", read(outside, "b"));

  // The record stays: once the link is gone, Retry fetches the next file.
  ASSERT_EQ(0, unlink(dir.at("d").c_str()));
  ASSERT_EQ(0, rename(dir.at("moved").c_str(), dir.at("d").c_str()));
  EXPECT_TRUE(sd.resume(rec.key));
  r = requests();
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ("d/b", r[0].text);
  serve(r[0]);
  EXPECT_EQ("B", read(dir, "d/b"));
  EXPECT_EQ("complete", rec.lines.back());
}

TEST_F(Downloader, ProgressCountsFilesAndPauseHoldsTheData) {
  start({{"a", "12345"}, {"b", "xy"}});
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(2u, r.size());
  sd.pause(rec.key);
  h.feed(pdu::fileData(r[0].share, r[0].file, Bytes{'1', '2', '3', '4', '5'}));
  EXPECT_EQ("", rec.lastProgress);
  EXPECT_TRUE(sd.resume(rec.key));
  EXPECT_EQ("5/7 1/2", rec.lastProgress);
  EXPECT_EQ("12345", read(dir, "a.part"));
}

// A paused file whose end has come is no longer the manager's, nor after
// its connection ended: cancel closes it itself, and nothing stays under
// its name.
TEST_F(Downloader, CancelEndsAPausedFileTheManagerNoLongerHas) {
  for (bool connectionEnds : {false, true}) {
    std::string name = connectionEnds ? "b" : "a";
    start({{name, "qqqqq"}});
    std::vector<pdu::Pdu> r = requests();
    ASSERT_EQ(1u, r.size());
    h.feed(pdu::fileData(r[0].share, r[0].file, Bytes{'q', 'q', 'q'}));
    sd.pause(rec.key);
    h.feed(pdu::fileData(r[0].share, r[0].file, Bytes{'q', 'q'}));
    h.feed(pdu::fileData(r[0].share, r[0].file, {}));
    EXPECT_EQ("qqq", read(dir, name + ".part"));
    if (connectionEnds) h.client.conn.enableExtension(&h.ext, false);
    sd.cancel(rec.key);
    EXPECT_EQ("<missing>", read(dir, name + ".part")) << name;
    EXPECT_EQ("<missing>", read(dir, name)) << name;
    EXPECT_EQ(0, dir.openDescriptors()) << name;
  }
}

// A failure ends only its own file. No row is left to resume the paused
// files beside it: they go on at once, one whose every byte came is kept,
// and one still coming is renewed and runs to its end.
TEST_F(Downloader, AFailureLeavesThePausedFilesBesideItToRunOn) {
  start({{"a", "qqqqq"}, {"b", "xy"}, {"c", "1234"}});
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(3u, r.size());
  h.feed(pdu::fileData(r[2].share, r[2].file, Bytes{'1'}));
  sd.pause(rec.key);
  serve(r[1]);
  h.feed(pdu::fileData(r[2].share, r[2].file, Bytes{'2'}));
  EXPECT_EQ("1", read(dir, "c.part"));
  requests();
  others.clear();

  h.feed(pdu::fileError(r[0].share, r[0].file, "gone"));
  EXPECT_EQ("stopped: gone", rec.lines.back());
  EXPECT_EQ("xy", read(dir, "b"));
  EXPECT_EQ("12", read(dir, "c.part"));
  EXPECT_EQ(std::set<uint32_t>{r[2].file}, filesSent(pdu::UpdateByteLimit));
  h.feed(pdu::fileData(r[2].share, r[2].file, Bytes{'3', '4'}));
  h.feed(pdu::fileData(r[2].share, r[2].file, {}));
  EXPECT_EQ("1234", read(dir, "c"));
  EXPECT_EQ((std::vector<std::string>{"b", "c"}), dir.names());
  EXPECT_EQ(0, dir.openDescriptors());
}

// The disk filled while the files were paused: the one left by the failure
// cannot go on, and its transfer ends with the refusal.
TEST_F(Downloader, APausedFileAFailureLeftOnAFullDiskIsAborted) {
  zortest::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  start({{"a", "aaaa"}, {"b", "bbbb"}}, disk.path());
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(2u, r.size());
  sd.pause(rec.key);
  h.feed(pdu::fileData(r[1].share, r[1].file, Bytes{'b', 'b'}));
  ASSERT_TRUE(disk.fill("filler"));
  requests();
  others.clear();
  h.feed(pdu::fileError(r[0].share, r[0].file, "gone"));
  EXPECT_EQ("stopped: gone", rec.lines.back());
  EXPECT_EQ(std::set<uint32_t>{r[1].file}, filesSent(pdu::AbortFile));
  EXPECT_EQ((std::vector<std::string>{"filler"}), disk.names());
}

// A second download of a share still being fetched would share its
// transfer ids: it is refused before it touches a file, and the first goes on.
TEST_F(Downloader, ASecondDownloadOfAShareInFlightIsRefused) {
  start({{"a", "12345"}});
  std::unique_ptr<ft::ShareProxy, void (*)(ft::ShareProxy*)> again(
    h.ext.getShareProxy(), [](ft::ShareProxy* p) { p->release(); });
  ASSERT_NE(nullptr, again.get());
  sd.startDownload(again.get(), outside.path().c_str());
  EXPECT_TRUE(rec.has("stopped, can retry: A stream with that id already exists") ||
              rec.has("stopped: A stream with that id already exists"))
    << ::testing::PrintToString(rec.lines);
  EXPECT_EQ("<missing>", read(outside, "a"));
  serveAll();
  EXPECT_EQ("12345", read(dir, "a"));
}

// A paused file whose end has come is no longer the manager's, but its id
// is still the first download's: a second download of the share is refused
// it too, so that cancelling ends each download's own files.
TEST_F(Downloader, ASecondDownloadIsRefusedTheIdOfAPausedFileThatHasEnded) {
  start({{"a", "12345"}});
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(1u, r.size());
  sd.pause(rec.key);
  serve(r[0]);
  std::unique_ptr<ft::ShareProxy, void (*)(ft::ShareProxy*)> again(
    h.ext.getShareProxy(), [](ft::ShareProxy* p) { p->release(); });
  ASSERT_NE(nullptr, again.get());
  sd.startDownload(again.get(), outside.path().c_str());
  EXPECT_TRUE(rec.has("stopped, can retry: A stream with that id already exists"))
    << ::testing::PrintToString(rec.lines);
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ("<missing>", read(outside, "a"));
  sd.cancel(rec.key);
  sd.cancel(rec.key);
  EXPECT_EQ("<missing>", read(dir, "a"));
  EXPECT_EQ(0, dir.openDescriptors());
  EXPECT_EQ(0, outside.openDescriptors());
}

// The files a failed download leaves running still call back: a downloader
// that goes before their connection ends them first.
TEST_F(Downloader, TheFilesAFailedDownloadLeftRunningEndWithTheDownloader) {
  DownloadRecorder local;
  std::unique_ptr<ft::ShareDownloader> other(new ft::ShareDownloader);
  other->setCallback(&local);
  manager()->shareAdvertised(++seq, 1);
  for (const char* name : {"a", "b"}) manager()->addEntry(new ft::ShareEntry(name, 0, 5, 0, 0, 0));
  manager()->listingComplete(seq);
  h.sent();
  std::unique_ptr<ft::ShareProxy, void (*)(ft::ShareProxy*)> proxy(
    h.ext.getShareProxy(), [](ft::ShareProxy* p) { p->release(); });
  other->startDownload(proxy.get(), dir.path().c_str());
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(2u, r.size());
  h.feed(pdu::fileError(r[0].share, r[0].file, "gone"));
  EXPECT_EQ("stopped: gone", local.lines.back());
  other.reset();
  EXPECT_EQ(0, dir.openDescriptors());
  EXPECT_EQ("<missing>", read(dir, "b"));
}

// A file error without a reason is still a failure, never the file's end.
TEST_F(Downloader, AFileErrorWithoutAReasonFailsTheFile) {
  start({{"a", "12345"}});
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(1u, r.size());
  h.feed(pdu::fileData(r[0].share, r[0].file, Bytes{'1', '2'}));
  h.feed(pdu::fileError(r[0].share, r[0].file, ""));
  EXPECT_EQ(std::string("stopped: ") + ft::DownloadManager::noReasonText, rec.lines.back());
  EXPECT_FALSE(rec.has("complete"));
  EXPECT_EQ("<missing>", read(dir, "a"));
}

TEST_F(Downloader, CancelAbortsAndReleases) {
  start({{"a", "1"}, {"b", "2"}});
  ASSERT_EQ(2u, requests().size());
  size_t reports = rec.lines.size();
  sd.cancel({manager(), 99});
  sd.cancel(rec.key);
  EXPECT_EQ(reports, rec.lines.size());
  EXPECT_TRUE(released());
  size_t aborts = 0;
  for (const pdu::Pdu& p : others) aborts += p.type == pdu::AbortFile;
  EXPECT_EQ(2u, aborts);
  EXPECT_EQ("<missing>", read(dir, "a"));
  EXPECT_FALSE(sd.resume(rec.key));
}

// One Resume goes on with every paused file, also when the first of them
// only had its end to write.
TEST_F(Downloader, ResumeGoesOnWithEveryPausedFile) {
  start({{"a", "aaaa"}, {"b", "bbbb"}, {"c", "cc"}});
  std::vector<pdu::Pdu> r = requests();
  ASSERT_EQ(3u, r.size());
  for (int i : {0, 1}) h.feed(pdu::fileData(r[i].share, r[i].file, Bytes(2, r[i].text[0])));
  sd.pause(rec.key);
  for (int i : {0, 1}) h.feed(pdu::fileData(r[i].share, r[i].file, Bytes(2, r[i].text[0])));
  h.feed(pdu::fileData(r[0].share, r[0].file, {}));
  EXPECT_EQ("aa", read(dir, "a.part"));
  EXPECT_EQ("bb", read(dir, "b.part"));
  requests();
  others.clear();

  EXPECT_TRUE(sd.resume(rec.key));
  EXPECT_EQ("aaaa", read(dir, "a"));
  EXPECT_EQ("bbbb", read(dir, "b.part"));
  EXPECT_EQ(std::set<uint32_t>{r[1].file}, filesSent(pdu::UpdateByteLimit));

  // Pressed twice each, with b's end coming in between.
  sd.pause(rec.key);
  sd.pause(rec.key);
  h.feed(pdu::fileData(r[1].share, r[1].file, {}));
  EXPECT_TRUE(sd.resume(rec.key));
  EXPECT_TRUE(sd.resume(rec.key));
  serve(r[2]);
  EXPECT_EQ("bbbb", read(dir, "b"));
  EXPECT_EQ("cc", read(dir, "c"));
  EXPECT_EQ("complete", rec.lines.back());
}

// Ends that came while paused are carried out by Resume, also once the
// connection is gone: every byte had arrived. The file after them then
// stops the download once.
TEST_F(Downloader, ResumeCompletesFilesWhoseEndCameWhilePaused) {
  for (bool connectionEnds : {false, true}) {
    std::string tag = connectionEnds ? "2" : "";
    std::string a = "a" + tag, b = "b" + tag, c = "c" + tag;
    {
      ParamOverride two("ftConcurrency", "2");
      start({{a, "aaaa"}, {b, "bb"}, {c, "cc"}});
    }
    std::vector<pdu::Pdu> r = requests();
    ASSERT_EQ(2u, r.size());
    h.feed(pdu::fileData(r[0].share, r[0].file, Bytes(2, 'a')));
    sd.pause(rec.key);
    h.feed(pdu::fileData(r[0].share, r[0].file, Bytes(2, 'a')));
    h.feed(pdu::fileData(r[0].share, r[0].file, {}));
    serve(r[1]);
    if (connectionEnds) h.client.conn.enableExtension(&h.ext, false);
    size_t reports = rec.lines.size();
    EXPECT_TRUE(sd.resume(rec.key)) << a;
    EXPECT_EQ("aaaa", read(dir, a));
    EXPECT_EQ("bb", read(dir, b));
    if (connectionEnds) {
      EXPECT_EQ((std::vector<std::string>{"stopped, can retry: Download cancelled."}),
                std::vector<std::string>(rec.lines.begin() + static_cast<long>(reports), rec.lines.end()));
      EXPECT_EQ("<missing>", read(dir, c));
      sd.cancel(rec.key);
    } else {
      serveAll();
      EXPECT_EQ("cc", read(dir, c));
      EXPECT_EQ("complete", rec.lines.back());
    }
    EXPECT_FALSE(sd.resume(rec.key)) << a;
    EXPECT_EQ(0, dir.openDescriptors()) << a;
  }
}
