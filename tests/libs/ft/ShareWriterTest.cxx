/*
 * Shares real files from a scratch folder and checks which names the peer is offered. A
 * ShareWriter walks each added path into the upload manager, and the share is offered once the
 * writer goes out of scope, which is why the tests wrap it in a block. The listing is then
 * requested over the scripted connection, as a peer would do it. Problems below a shared folder
 * are logged and skipped, while a bad path passed to addPath throws.
 */
#include "libs/ft/ShareWriter.h"

#include "libs/ft/UnixFileTransferManager.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace fttest;
using zortest::ScratchDir;

namespace {

  class Sharing : public ::testing::Test {
  protected:
    // The connection ends while the manager still lives.
    void TearDown() override { h.client.conn.enableExtension(&h.ext, false); }
    // The names the share advertised to the connection lists.
    std::vector<std::string> listed() {
      std::vector<pdu::Pdu> sent = h.sent();
      // Nothing was advertised, so there is no share number to ask for.
      if (sent.empty()) return {};
      EXPECT_EQ(pdu::ShareCtrl, sent[0].type);
      EXPECT_EQ(1u, sent[0].flags);
      // An empty path with flag 0 asks for the whole tree, not just one level.
      h.feed(pdu::reqShare(sent[0].seq, "", 0));
      std::vector<std::string> names;
      for (const pdu::Pdu& p : h.sent())
        for (const pdu::Entry& e : p.entries) names.push_back(e.name);
      // Folders are read in no fixed order, so the names are sorted before they are compared.
      std::sort(names.begin(), names.end());
      return names;
    }
    ScratchDir dir;
    Harness h;
    // Declared last and therefore destroyed first, while the extension it points to still exists.
    ft::UnixFileTransferManager manager{&h.ext};
  };

}

TEST_F(Sharing, APathIsSharedUnderItsLastComponentWithEverythingBelow) {
  mkdir(dir.at("docs").c_str(), 0755);
  mkdir(dir.at("docs/sub").c_str(), 0755);
  dir.write("docs/a.txt", "a");
  dir.write("docs/.hidden", "h");
  dir.write("docs/sub/b", "b");
  mkfifo(dir.at("docs/fifo").c_str(), 0644);
  symlink(dir.at("nowhere").c_str(), dir.at("docs/dangling").c_str());
  // From docs/sub, ".." leads to docs itself; following it would walk the same folders without
  // end.
  symlink("..", dir.at("docs/sub/up").c_str());
  zortest::LogCapture log("ShareWriter");
  {
    // The writer must be gone before listed() runs, since its end completes the share.
    ft::ShareWriter w(manager.uploadManager(), 1);
    w.addPath(dir.at("docs").c_str());
  }
  EXPECT_EQ((std::vector<std::string>{"docs", "docs/.hidden", "docs/a.txt", "docs/sub", "docs/sub/b"}),
            listed());
  EXPECT_EQ(1, log.count("Skipping: docs/fifo is a special file"));
  EXPECT_EQ(1, log.count("Skipping: stat(" + dir.at("docs/dangling") + ")"));
  EXPECT_EQ(1, log.count("Skipping: docs/sub/up leads back into a folder being shared"));
}

TEST_F(Sharing, ASpecialTopLevelPathThrowsAndOpensNoShare) {
  mkfifo(dir.at("fifo").c_str(), 0644);
  {
    ft::ShareWriter w(manager.uploadManager(), 1);
    // The same kind of file is only skipped with a log line when it lies inside a shared folder;
    // named directly, it is an error for the caller.
    EXPECT_THROW(w.addPath(dir.at("fifo").c_str()), ft::SpecialFileException);
  }
  EXPECT_TRUE(h.sent().empty());
  EXPECT_EQ(0u, manager.uploadManager()->currentShare());
}

TEST_F(Sharing, WhatWasAddedBeforeAFailureIsStillOffered) {
  dir.write("a", "a");
  try {
    ft::ShareWriter w(manager.uploadManager(), 1);
    w.addPath(dir.at("a").c_str());
    // This throws, and unwinding destroys the writer, which still offers "a".
    w.addPath(dir.at("missing").c_str());
  } catch (plat::Exception&) {
  }
  EXPECT_EQ(std::vector<std::string>{"a"}, listed());
}

TEST_F(Sharing, AnUnreadableFolderIsSharedEmpty) {
  // Root ignores the permission bits, so the folder could not be made unreadable.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  mkdir(dir.at("locked").c_str(), 0755);
  dir.write("locked/x", "x");
  chmod(dir.at("locked").c_str(), 0);
  {
    ft::ShareWriter w(manager.uploadManager(), 1);
    w.addPath(dir.at("locked").c_str());
  }
  // Gives access back so that the scratch folder can be removed with its content.
  chmod(dir.at("locked").c_str(), 0755);
  EXPECT_EQ(std::vector<std::string>{"locked"}, listed());
}

TEST_F(Sharing, NamesLongerThanAPeerTakesAreSkipped) {
  mkdir(dir.at("d").c_str(), 0755);
  std::string path = dir.at("d");
  std::string name = "d";
  // Folders of 200 bytes until the name in the share passes 1024 bytes.
  for (int i = 0; i < 6; i++) {
    // Each level adds 201 bytes with its slash: five levels make 1 + 5 * 201 = 1006 bytes, the
    // sixth makes 1207 and passes the limit.
    std::string part(200, static_cast<char>('a' + i));
    path += "/" + part;
    name += "/" + part;
    ASSERT_EQ(0, mkdir(path.c_str(), 0755));
  }
  zortest::LogCapture log("ShareWriter");
  {
    ft::ShareWriter w(manager.uploadManager(), 1);
    w.addPath(dir.at("d").c_str());
  }
  std::vector<std::string> names = listed();
  // "d" and the five levels that fit; the sixth is the one logged below.
  EXPECT_EQ(6u, names.size());
  for (const std::string& n : names) EXPECT_LE(n.size(), 1024u);
  EXPECT_EQ(1, log.count("name longer than 1024 bytes"));
}
