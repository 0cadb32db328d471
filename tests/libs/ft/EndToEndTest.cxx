// Folders cross a 4.1 session to the scripted server and back.

#include "lib1/rdr/Exception.h"
#include "libs/ft/ActiveShareAutoDownloader.h"
#include "libs/ft/CExtension.h"
#include "libs/ft/DownloadManager.h"
#include "libs/ft/ShareWriter.h"
#include "libs/ft/UnixFileTransferManager.h"
#include "tests/libs/ft/DownloadRecorder.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/libs/rfb/TestClient.h"
#include "tests/support/FileTransfer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/ShareFetcher.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

using zortest::ScratchDir;
namespace pdu = zortest::filetransfer;

namespace {

  // Every path below a folder with its kind, mode and content.
  void describe(const std::string& root, const std::string& rel, std::map<std::string, std::string>& out) {
    DIR* d = opendir((root + rel).c_str());
    ASSERT_NE(nullptr, d) << root + rel;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = rel + "/" + name;
      struct stat st;
      ASSERT_EQ(0, lstat((root + path).c_str(), &st));
      char mode[8];
      snprintf(mode, sizeof(mode), "%03o", static_cast<unsigned>(st.st_mode & 0777));
      if (S_ISDIR(st.st_mode)) {
        out[path] = std::string("dir ") + mode;
        describe(root, path, out);
      } else {
        out[path] = std::string("file ") + mode + " " + ScratchDir::read(root + path);
      }
    }
    closedir(d);
  }

  std::map<std::string, std::string> tree(const std::string& root) {
    std::map<std::string, std::string> out;
    describe(root, "", out);
    return out;
  }

  // A tree of nested folders with empty, small, large and compressible files.
  void makeTree(const ScratchDir& dir) {
    mkdir(dir.at("tree").c_str(), 0755);
    mkdir(dir.at("tree/docs").c_str(), 0750);
    mkdir(dir.at("tree/docs/deep").c_str(), 0700);
    mkdir(dir.at("tree/empty").c_str(), 0755);
    dir.write("tree/readme", "top", 0644);
    dir.write("tree/docs/empty.txt", "", 0600);
    dir.write("tree/docs/deep/script", "#!/bin/sh\n", 0755);
    std::string big;
    uint32_t x = 1;
    for (int i = 0; i < 700000; i++) big += static_cast<char>((x = x * 1664525 + 1013904223) >> 24);
    dir.write("tree/docs/deep/noise.bin", big, 0640);
    dir.write("tree/docs/text.txt", std::string(300000, 'z') + "end", 0644);
  }

  class EndToEnd : public ::testing::TestWithParam<bool> {
  protected:
    EndToEnd() {
      makeTree(source);
      mkdir(target.at("got").c_str(), 0700);
    }
    ~EndToEnd() override {
      if (client) client->conn.enableExtension(&ext, false);
    }
    // A 4.1 session with the engine, against a server offering or fetching
    // as set; true once the session runs.
    bool connect(const std::string& shareFolder, const std::string& fetchFolder) {
      zortest::ServerConfig c;
      c.version = "RFB 004.001\n";
      c.extensions = {"FileTransfer"};
      c.ftDeflate = GetParam();
      c.shareFolder = shareFolder;
      c.shareName = shareName;
      c.fetchFolder = fetchFolder;
      c.ftServeLimit = serveLimit;
      c.ftListedSize = listedSize;
      c.ftListedNames = listedNames;
      server = std::make_unique<zortest::ScriptedServer>(c);
      client = std::make_unique<rfbtest::LoopbackClient>(*server);
      client->conn.enableExtension(&ext, true);
      return client->handshake();
    }
    std::string shareName;
    uint64_t serveLimit = UINT64_MAX;
    int64_t listedSize = -1;
    std::map<std::string, std::string> listedNames;
    ScratchDir source, target;
    ft::CExtension ext;
    ft::UnixFileTransferManager manager{&ext};
    std::unique_ptr<zortest::ScriptedServer> server;
    std::unique_ptr<rfbtest::LoopbackClient> client;
  };

}

TEST_P(EndToEnd, ATreeComesFromTheServer) {
  zortest::ShareFetcher fetcher(&ext, target.at("got"));
  ASSERT_TRUE(connect(source.at("tree"), ""));
  ASSERT_TRUE(client->runUntil([&] { return fetcher.done(); }));
  EXPECT_TRUE(fetcher.failures.empty()) << fetcher.failures.front();
  EXPECT_EQ(tree(source.at("tree")), tree(target.at("got/tree")));
  EXPECT_EQ(0u, server->count(zortest::is(zortest::ClientMessage::Kind::ProtocolViolation)));
}

TEST_P(EndToEnd, ATreeGoesToTheServer) {
  zortest::LogCapture log("ftExtension");
  ASSERT_TRUE(connect("", target.at("got")));
  {
    ft::ShareWriter writer(manager.uploadManager(), 1);
    writer.addPath(source.at("tree").c_str());
  }
  // The server releases the share once it has fetched every file.
  ASSERT_TRUE(client->runUntil([&] { return log.count("Remote releasing") > 0; }));
  EXPECT_EQ(0u, server->count(zortest::is(zortest::ClientMessage::Kind::ProtocolViolation)));
  EXPECT_FALSE(manager.uploadManager()->isBusy());
  // Text goes deflated when the server accepts it, never otherwise.
  size_t deflated = server->count([](const zortest::ClientMessage& m) {
    return m.kind == zortest::ClientMessage::Kind::ExtensionMessage &&
           pdu::parse(m.body).type == pdu::FileDataDeflated;
  });
  EXPECT_EQ(GetParam(), deflated > 0);
  EXPECT_EQ(tree(source.at("tree")), tree(target.at("got/tree")));
}

// The viewer's own downloader fetches what the server pushes as an active
// share into FetchDir, and only there.
class PushedShare : public EndToEnd {
protected:
  PushedShare() : fetchDir("FetchDir", target.at("got").c_str()) {
    autoDl.getShareDownloader()->setCallback(&rec);
  }
  // The download completed or stopped.
  bool ended() const {
    for (const std::string& line : rec.lines)
      if (line == "complete" || line.rfind("stopped", 0) == 0) return true;
    return false;
  }
  // The share "n" of files of these sizes, in name order, each of bytes
  // of its own.
  void share(const std::vector<std::pair<std::string, size_t>>& files) {
    mkdir(source.at("n").c_str(), 0755);
    for (const auto& f : files) {
      std::string data(f.second, '\0');
      for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>((i * 7 + f.first[0]) % 251);
      source.write("n/" + f.first, data);
    }
  }
  // Runs the session until the share's file has its own name in the folder
  // the download made; whether it came, byte for byte.
  bool arrives(const std::string& folder, const std::string& name) {
    struct stat st;
    std::string path = folder + "/n/" + name;
    return client->runUntil([&] { return stat(path.c_str(), &st) == 0; }) &&
           ScratchDir::read(path) == ScratchDir::read(source.at("n/" + name));
  }
  fttest::ParamOverride fetchDir;
  ScratchDir outside;
  ft::ActiveShareAutoDownloader autoDl{&ext, nullptr};
  fttest::DownloadRecorder rec;
};

TEST_P(PushedShare, ATreeLandsInFetchDir) {
  ASSERT_TRUE(connect(source.at("tree"), ""));
  ASSERT_TRUE(client->runUntil([&] { return rec.has("complete"); }));
  EXPECT_EQ(tree(source.at("tree")), tree(target.at("got/tree")));
  EXPECT_EQ(0u, server->count(zortest::is(zortest::ClientMessage::Kind::ProtocolViolation)));
}

TEST_P(PushedShare, ALinkInFetchDirGetsANewNameAndIsNotFollowed) {
  ASSERT_EQ(0, symlink(outside.path().c_str(), target.at("got/tree").c_str()));
  ASSERT_TRUE(connect(source.at("tree"), ""));
  ASSERT_TRUE(client->runUntil([&] { return rec.has("complete"); }));
  EXPECT_EQ(tree(source.at("tree")), tree(target.at("got/tree (1)")));
  EXPECT_TRUE(tree(outside.path()).empty());
}

// What a kill or a power loss would leave of a file in progress is plainly
// unfinished; a paused one whose connection ends goes.
TEST_P(PushedShare, AFileInProgressHasOnlyItsPartNameAndGoesWhenItsConnectionEnds) {
  mkdir(source.at("one").c_str(), 0755);
  source.write("one/f", "qqqqq");
  serveLimit = 3;
  ASSERT_TRUE(connect(source.at("one"), ""));
  ASSERT_TRUE(client->runUntil([&] { return rec.lastProgress.rfind("3/5 ", 0) == 0; }));
  EXPECT_EQ("<missing>", ScratchDir::read(target.at("got/one/f")));
  EXPECT_EQ("qqq", ScratchDir::read(target.at("got/one/f.part")));
  ft::ShareDownloader* downloader = autoDl.getShareDownloader();
  downloader->pause(rec.key);
  server->closeConnection();
  EXPECT_THROW(client->runUntil([] { return false; }), rdr::EndOfStream);
  client.reset();
  EXPECT_EQ("stopped: Connection closed", rec.lines.back());
  EXPECT_TRUE(tree(target.at("got")).empty());
  downloader->cancel(rec.key);
  EXPECT_EQ(0, target.openDescriptors());
}

// FetchDir on a file system of 4 MiB, whose reserve is 5 % of it.
class PushedShareOnSmallDisk : public PushedShare {
protected:
  PushedShareOnSmallDisk() : diskFetchDir("FetchDir", disk.path().c_str()) {
    mkdir(source.at("one").c_str(), 0755);
    source.write("one/big", std::string(6 << 20, 'b'));
  }
  // The client's message of that type reached the server: the session
  // goes on.
  bool serverGot(uint32_t type) {
    return server
      ->waitFor([type](const zortest::ClientMessage& m) {
        return m.kind == zortest::ClientMessage::Kind::ExtensionMessage && pdu::parse(m.body).type == type;
      })
      .has_value();
  }
  // The refusal of the file at that path; what it needs, and what is free,
  // is said after it.
  bool refused(const std::string& path, bool canRetry) {
    std::string start = std::string(canRetry ? "stopped, can retry: " : "stopped: ") +
                        "Not enough free disk space: " + disk.at(path) + " needs ";
    for (const std::string& line : rec.lines)
      if (line.compare(0, start.size(), start) == 0 && line.find(" must stay free.") != std::string::npos)
        return true;
    return false;
  }
  bool resumeOntoAFullDisk(uint64_t leave);
  zortest::SmallDisk disk{4 << 20};
  fttest::ParamOverride diskFetchDir;
};

TEST_P(PushedShareOnSmallDisk, AFileTheDiskCannotSpareIsRefusedBeforeWriting) {
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ASSERT_TRUE(connect(source.at("one"), ""));
  ASSERT_TRUE(client->runUntil([&] { return ended(); }));
  EXPECT_TRUE(rec.has("stopped, can retry: Not enough free disk space: " + disk.at("one/big") +
                      " needs 6 MiB; 4 MiB is free and 204 KiB must stay free."))
    << ::testing::PrintToString(rec.lines);
  // Its folder was made before the file was refused: it goes too.
  EXPECT_TRUE(tree(disk.path()).empty());
  autoDl.getShareDownloader()->cancel(rec.key);
  EXPECT_TRUE(serverGot(pdu::ReleaseShare));
}

TEST_P(PushedShareOnSmallDisk, AFileLongerThanListedStopsWhileWritingAndGoes) {
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  listedSize = 10;
  uint64_t empty = disk.available();
  ASSERT_TRUE(connect(source.at("one"), ""));
  ASSERT_TRUE(client->runUntil([&] { return refused("one/big", false); }));
  EXPECT_TRUE(tree(disk.path()).empty());
  EXPECT_EQ(empty, disk.available());
  EXPECT_TRUE(serverGot(pdu::AbortFile));
}

// A disk that fills, all but `leave` bytes, while a whole file and its end
// wait paused in the stream; then Resume. False where the steps failed.
bool PushedShareOnSmallDisk::resumeOntoAFullDisk(uint64_t leave) {
  mkdir(source.at("two").c_str(), 0755);
  source.write("two/f", std::string(100 << 10, 'f'));
  ft::ShareDownloader* downloader = autoDl.getShareDownloader();
  // Paused before any byte can come.
  rec.onLine = [&](const std::string& line) {
    if (line == "icon " + disk.at("two/f")) downloader->pause(rec.key);
  };
  if (!connect(source.at("two"), "") ||
      !client->runUntil([&] { return rec.has("icon " + disk.at("two/f")); }))
    return false;
  ft::DownloadManager* manager = rec.key.manager;
  ft::TransferId file{static_cast<uint32_t>(rec.key.seq), 1};
  if (!client->runUntil([&] { return !manager->hasStream(file); }) || !disk.fill("filler", leave))
    return false;
  downloader->resume(rec.key);
  return true;
}

// The write that finds no room ends the file with the refusal, and nothing
// of the download stays.
TEST_P(PushedShareOnSmallDisk, ADiskThatFillsWhilePausedRefusesTheFile) {
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ASSERT_TRUE(resumeOntoAFullDisk(0));
  EXPECT_EQ("stopped: Not enough free disk space: " + disk.at("two/f") +
              " needs 100 KiB; 0 bytes is free and 204 KiB must stay free.",
            rec.lines.back());
  EXPECT_EQ((std::vector<std::string>{"filler"}), disk.names());
}

// All but a few pages: the first write of the resume is short, and that is
// the refusal at once.
TEST_P(PushedShareOnSmallDisk, AShortWriteAfterTheDiskFilledWhilePausedRefusesTheFile) {
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ASSERT_TRUE(resumeOntoAFullDisk(8192));
  EXPECT_EQ(0u, rec.lines.back().find("stopped: Not enough free disk space: " + disk.at("two/f") + " needs "))
    << rec.lines.back();
  EXPECT_EQ((std::vector<std::string>{"filler"}), disk.names());
}

// The disk is full as the first bytes of the share's first file come, and
// only then: that file is refused and the download fails; the file in
// flight beside it runs to its end.
TEST_P(PushedShareOnSmallDisk, AFileInFlightArrivesWholeBesideOneTheFullDiskRefused) {
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  share({{"a", 300000}, {"b", 1500000}});
  rec.onLine = [&](const std::string& line) {
    if (line == "icon " + disk.at("n/b")) EXPECT_TRUE(disk.fill("filler"));
    if (line.rfind("stopped", 0) == 0) unlink(disk.at("filler").c_str());
  };
  ASSERT_TRUE(connect(source.at("n"), ""));
  ASSERT_TRUE(client->runUntil([&] { return ended(); }));
  EXPECT_TRUE(refused("n/a", false)) << rec.lines.back();
  EXPECT_TRUE(arrives(disk.path(), "b"));
  EXPECT_EQ((std::vector<std::string>{"b"}), ScratchDir::namesIn(disk.at("n")));
}

INSTANTIATE_TEST_SUITE_P(PlainAndDeflated, PushedShareOnSmallDisk, ::testing::Bool());

// ramfs says 0 blocks and 0 free: it cannot say how full it is, so the
// reserve asks nothing of it.
TEST_P(PushedShare, AFetchDirThatReportsNoSizesTakesTheFile) {
  zortest::SmallDisk disk{zortest::SmallDisk::NoSizes{}};
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  fttest::ParamOverride onRamfs("FetchDir", disk.path().c_str());
  mkdir(source.at("one").c_str(), 0755);
  source.write("one/f", std::string(1 << 20, 'r'));
  ASSERT_TRUE(connect(source.at("one"), ""));
  ASSERT_TRUE(client->runUntil([&] { return ended(); }));
  EXPECT_EQ("complete", rec.lines.back());
  EXPECT_EQ(std::string(1 << 20, 'r'), ScratchDir::read(disk.at("one/f")));
}

// Names of 255 bytes alike in their first 250: their temporary names are
// cut to the same bytes, yet each file has its own and both arrive whole,
// in flight together.
TEST_P(PushedShare, TwoLongNamesAlikeInTheirFirstBytesBothArrive) {
  std::string stem(250, 'n');
  mkdir(source.at("long").c_str(), 0755);
  source.write("long/" + stem + "first", std::string(300000, '1'));
  source.write("long/" + stem + "other", std::string(300000, '2'));
  ASSERT_TRUE(connect(source.at("long"), ""));
  ASSERT_TRUE(client->runUntil([&] { return ended(); }));
  EXPECT_EQ("complete", rec.lines.back());
  EXPECT_EQ(tree(source.at("long")), tree(target.at("got/long")));
}

// Temporary names take neither their file's own name, cut to fit, nor one
// the share lists: a 255-byte name that ends in ".part", and names alike,
// all arrive with every file after them.
TEST_P(PushedShare, NamesLikeTemporaryNamesArriveWithEveryFileAfterThem) {
  mkdir(source.at("names").c_str(), 0755);
  source.write("names/" + std::string(250, 'p') + ".part", std::string(300000, 'p'));
  for (const char* name : {"a", "a (1)", "a.part"}) source.write(std::string("names/") + name, name);
  for (int i = 0; i < 12; i++) source.write("names/q" + std::to_string(i), std::string(1000, 'q'));
  ASSERT_TRUE(connect(source.at("names"), ""));
  ASSERT_TRUE(client->runUntil([&] { return ended(); }));
  EXPECT_EQ("complete", rec.lines.back());
  EXPECT_EQ(tree(source.at("names")), tree(target.at("got/names")));
}

// A file whose temporary name was replaced fails at its end, and with it
// the download; the files in flight beside it, before and after it, run to
// their end and are kept, renewing their byte limits long after.
TEST_P(PushedShare, FilesInFlightArriveWholeBesideOneWhoseTemporaryNameWasReplaced) {
  share({{"a", 1500000}, {"b", 300000}, {"c", 1500000}});
  std::string got = target.at("got/n/");
  rec.onLine = [&](const std::string& line) {
    if (line != "icon " + got + "b") return;
    target.write("got/n/swapped", "not the file");
    rename(target.at("got/n/swapped").c_str(), target.at("got/n/b.part").c_str());
  };
  ASSERT_TRUE(connect(source.at("n"), ""));
  ASSERT_TRUE(client->runUntil([&] { return ended(); }));
  EXPECT_EQ("stopped: rename: No such file or directory (2)", rec.lines.back());
  EXPECT_TRUE(arrives(target.at("got"), "a"));
  EXPECT_TRUE(arrives(target.at("got"), "c"));
  EXPECT_EQ("not the file", ScratchDir::read(got + "b.part"));
  EXPECT_EQ("<missing>", ScratchDir::read(got + "b"));
  EXPECT_EQ(0, target.openDescriptors());
}

TEST_P(PushedShare, ANameHoldingNulEndsTheSession) {
  mkdir(source.at("nul").c_str(), 0755);
  source.write("nul/shown", "s");
  source.write("nul/hidden", "h");
  listedNames["hidden"] = std::string("nul\0hidden.txt", 14);
  std::string error;
  try {
    if (connect(source.at("nul"), "")) client->runUntil([&] { return ended(); });
  } catch (plat::Exception& e) {
    error = e.str();
  }
  EXPECT_EQ("Filename cannot contain a NUL character", error);
  EXPECT_TRUE(tree(target.path()) == (std::map<std::string, std::string>{{"/got", "dir 700"}}));
}

TEST_P(PushedShare, ANameLeavingTheFolderEndsTheSession) {
  shareName = "../x";
  std::string error;
  try {
    if (connect(source.at("tree"), "")) client->runUntil([&] { return rec.has("complete"); });
  } catch (plat::Exception& e) {
    error = e.str();
  }
  EXPECT_EQ("Filename cannot be . or ..", error);
  EXPECT_TRUE(tree(target.path()) == (std::map<std::string, std::string>{{"/got", "dir 700"}}));
  EXPECT_TRUE(rec.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(PlainAndDeflated, PushedShare, ::testing::Bool());

INSTANTIATE_TEST_SUITE_P(PlainAndDeflated, EndToEnd, ::testing::Bool());
