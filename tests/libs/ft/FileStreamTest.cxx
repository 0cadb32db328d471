#include "libs/ft/FileStream.h"

#include "libs/ft/DiskReserve.h"
#include "libs/ft/UnixFileTransferManager.h"
#include "tests/libs/ft/FtHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fttest;
using zortest::ScratchDir;

namespace {

  class Owner : public ft::FileStream::Callback {
  public:
    void progress(ft::FileStream*, uint64_t written) override { lines.push_back("progress " + std::to_string(written)); }
    void stalled(ft::FileStream*, const char* text) override { lines.push_back(std::string("stalled ") + text); }
    void complete(ft::FileStream* s) override {
      lines.push_back("complete");
      if (onComplete) onComplete(s);
    }
    void failed(ft::FileStream*, const char* text) override { lines.push_back(std::string("failed ") + text); }
    std::vector<std::string> lines;
    std::function<void(ft::FileStream*)> onComplete;
  };

  ft::ShareEntry withMode(int mode) {
    ft::ShareEntry e("f", 0, 0, 0, 0, 0);
    if (mode >= 0) e.attributes.push_back(ft::UnixFileTransferManager::makeUnixAttribute(static_cast<uint32_t>(mode)));
    return e;
  }

  // The umask of a test, restored afterwards.
  class Umask {
  public:
    explicit Umask(mode_t m) : saved(umask(m)) {}
    ~Umask() { umask(saved); }
  private:
    mode_t saved;
  };

  class Stream : public ::testing::Test {
  protected:
    ft::FileStream* make(const std::string& name, int mode = 0100644) {
      return new ft::FileStream(dir.at(name).c_str(), withMode(mode), &owner);
    }
    ScratchDir dir;
    Owner owner;
  };

}

TEST_F(Stream, WritesThroughAndGrantsARingAhead) {
  ft::FileStream* s = make("a");
  EXPECT_EQ(262144u, s->getByteLimit());
  s->dataReceived(reinterpret_cast<const uint8_t*>("hello"), 5);
  EXPECT_EQ(262149u, s->getByteLimit());
  s->close("");
  EXPECT_EQ((std::vector<std::string>{"progress 5", "complete"}), owner.lines);
  EXPECT_EQ("hello", ScratchDir::read(dir.at("a")));
}

// Cut short (the program killed, the power gone), a file must not pass for
// a complete one.
TEST_F(Stream, AFileTakesItsOwnNameOnlyWhenComplete) {
  ft::FileStream* s = make("a.txt");
  s->dataReceived(reinterpret_cast<const uint8_t*>("hel"), 3);
  EXPECT_EQ("<missing>", ScratchDir::read(dir.at("a.txt")));
  EXPECT_EQ("hel", ScratchDir::read(dir.at("a.txt.part")));
  s->close("");
  EXPECT_EQ("hel", ScratchDir::read(dir.at("a.txt")));
  EXPECT_EQ((std::vector<std::string>{"a.txt"}), dir.names());
}

TEST_F(Stream, PartNamesFitTheNameLimitAndNeverCutACharacter) {
  std::string e250(250, 'e'), e248(248, 'e');
  // "é" is two bytes: one would straddle the cut.
  std::string accents = std::string(249, 'a') + "\xc3\xa9\xc3\xa9";
  struct Case {
    std::string name;
    int number;
    std::string part;
  } cases[] = {
    {"a.txt", 0, "a.txt.part"},
    {"a.txt", 12, "a.txt.12.part"},
    {e250, 0, e250 + ".part"},
    {e250 + "12345", 0, e250 + ".part"},
    {e250 + "12345", 1, e248 + ".1.part"},
    {accents, 0, std::string(249, 'a') + ".part"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.part, ft::FileStream::partName(c.name, c.number)) << c.name;
}

// Cut to fit, the names of two files can be the same: each still has a part
// of its own, and both arrive whole.
TEST_F(Stream, TwoLongNamesAlikeInTheirFirstBytesArriveWhole) {
  std::string stem(250, 'n');
  ft::FileStream* first = make(stem + "first");
  ft::FileStream* second = make(stem + "other");
  first->dataReceived(reinterpret_cast<const uint8_t*>("11"), 2);
  second->dataReceived(reinterpret_cast<const uint8_t*>("22"), 2);
  EXPECT_EQ((std::vector<std::string>{std::string(248, 'n') + ".1.part", stem + ".part"}), dir.names());
  second->close("");
  first->close("");
  EXPECT_EQ((std::vector<std::string>{"progress 2", "progress 2", "complete", "complete"}), owner.lines);
  EXPECT_EQ("11", ScratchDir::read(dir.at(stem + "first")));
  EXPECT_EQ("22", ScratchDir::read(dir.at(stem + "other")));
  EXPECT_EQ(2u, dir.names().size());
}

// Another program, or another viewer fetching the same file, took the name
// while the file came: neither file is replaced or lost.
TEST_F(Stream, AFileWhoseNameWasTakenMeanwhileTakesTheNextFreeOne) {
  struct Case {
    std::string name;
    std::vector<std::string> takenMeanwhile;
    std::string savedAs;
  } cases[] = {
    {"a", {"a"}, "a (1)"},
    {"r.txt", {"r.txt", "r (1).txt"}, "r (2).txt"},
  };
  for (const Case& c : cases) {
    ScratchDir folder;
    ft::FileStream* s = new ft::FileStream(folder.at(c.name).c_str(), withMode(0100644), &owner);
    s->dataReceived(reinterpret_cast<const uint8_t*>("new"), 3);
    for (const std::string& n : c.takenMeanwhile) folder.write(n, "mine");
    std::string savedAt;
    owner.onComplete = [&](ft::FileStream* done) { savedAt = done->localPath(); };
    s->close("");
    EXPECT_EQ("complete", owner.lines.back()) << c.name;
    EXPECT_EQ("new", ScratchDir::read(folder.at(c.savedAs))) << c.name;
    EXPECT_EQ(folder.at(c.savedAs), savedAt);
    for (const std::string& n : c.takenMeanwhile) EXPECT_EQ("mine", ScratchDir::read(folder.at(n)));
    EXPECT_EQ(c.takenMeanwhile.size() + 1, folder.names().size());
  }
}

// With every numbered name taken too, the whole file stays under its
// temporary name rather than being lost.
TEST_F(Stream, AWholeFileWithNoFreeNameIsKept) {
  ft::FileStream* s = make("a");
  s->dataReceived(reinterpret_cast<const uint8_t*>("new"), 3);
  dir.write("a", "mine");
  for (int i = 1; i <= ft::FileStream::maxTries; i++) dir.write("a (" + std::to_string(i) + ")", "");
  s->close("");
  EXPECT_EQ(0u, owner.lines.back().find("failed rename: File exists")) << owner.lines.back();
  EXPECT_EQ("new", ScratchDir::read(dir.at("a.part")));
  EXPECT_EQ("mine", ScratchDir::read(dir.at("a")));
}

// The temporary name swapped meanwhile for a link or a folder: that is not
// the file, which is never reported whole under it, and is left alone.
TEST_F(Stream, ATemporaryNameSwappedMeanwhileIsNeverTakenForTheFile) {
  for (bool link : {true, false}) {
    ScratchDir folder;
    ft::FileStream* s = new ft::FileStream(folder.at("a").c_str(), withMode(0100644), &owner);
    s->dataReceived(reinterpret_cast<const uint8_t*>("new"), 3);
    ASSERT_EQ(0, unlink(folder.at("a.part").c_str()));
    ASSERT_EQ(0, link ? symlink("elsewhere", folder.at("a.part").c_str()) : mkdir(folder.at("a.part").c_str(), 0755));
    s->close("");
    EXPECT_EQ(0u, owner.lines.back().find("failed rename: ")) << owner.lines.back();
    EXPECT_EQ((std::vector<std::string>{"a.part"}), folder.names()) << link;
  }
}

// A name that ends in what a temporary name adds would be its own
// temporary name once cut to fit.
TEST_F(Stream, ATemporaryNameIsNeverTheFileItself) {
  for (const std::string& name : {std::string(250, 'p') + ".part", std::string(248, 'q') + ".1.part"}) {
    ft::FileStream* s = make(name);
    s->dataReceived(reinterpret_cast<const uint8_t*>("whole"), 5);
    ASSERT_EQ(1u, dir.names().size());
    EXPECT_NE(name, dir.names()[0]);
    s->close("");
    EXPECT_EQ("complete", owner.lines.back()) << name;
    EXPECT_EQ("whole", ScratchDir::read(dir.at(name)));
    ASSERT_EQ(0, unlink(dir.at(name).c_str()));
  }
}

TEST_F(Stream, NumberedNamesKeepTheExtensionAndFitTheNameLimit) {
  std::string long255(251, 'l');
  long255 += ".txt";
  // "é" is two bytes: one would straddle the cut.
  std::string accents = std::string(250, 'a') + "\xc3\xa9\xc3\xa9";
  struct Case {
    std::string path;
    int number;
    std::string numbered;
  } cases[] = {
    {"a.txt", 1, "a (1).txt"},
    {"dir.d/README", 2, "dir.d/README (2)"},
    {"d/a.tar.gz", 10, "d/a.tar (10).gz"},
    // A leading dot hides the file; it starts no extension.
    {"d/.profile", 1, "d/.profile (1)"},
    {".config.bak", 3, ".config (3).bak"},
    {"d/" + long255, 1, "d/" + std::string(247, 'l') + " (1).txt"},
    {accents, 1, std::string(250, 'a') + " (1)"},
    {"x." + std::string(253, 'e'), 1, "x." + std::string(249, 'e') + " (1)"},
  };
  for (const Case& c : cases) {
    std::string numbered = ft::FileStream::numberedName(c.path, c.number);
    EXPECT_EQ(c.numbered, numbered) << c.path;
    EXPECT_LE(numbered.size() - (numbered.rfind('/') + 1), 255u);
  }
}

TEST_F(Stream, AnExistingFileIsNeverOverwritten) {
  dir.write("a", "mine");
  try {
    make("a");
    FAIL();
  } catch (plat::SystemException& e) {
    EXPECT_EQ(0, strncmp(e.str(), "open", 4)) << e.str();
  }
  EXPECT_EQ("mine", ScratchDir::read(dir.at("a")));
}

TEST_F(Stream, PausedItGrantsNothingAndBuffersUpToTheRing) {
  ParamOverride small("FileTransferBufferSize", "8");
  ft::FileStream* s = make("a");
  s->paused = true;
  EXPECT_EQ(0u, s->getByteLimit());
  s->dataReceived(reinterpret_cast<const uint8_t*>("12345678"), 8);
  EXPECT_THROW(s->dataReceived(reinterpret_cast<const uint8_t*>("9"), 1), rdr::OutStreamFull);
  // A close while paused waits for the flush after the resume.
  s->close("");
  EXPECT_TRUE(owner.lines.empty());
  EXPECT_EQ("", ScratchDir::read(dir.at("a.part")));
  s->paused = false;
  EXPECT_FALSE(s->flush());
  EXPECT_EQ((std::vector<std::string>{"progress 8", "complete"}), owner.lines);
  EXPECT_EQ("12345678", ScratchDir::read(dir.at("a")));
}

TEST_F(Stream, AFailedTransferLeavesNoFileAlsoWhilePaused) {
  ft::FileStream* s = make("a");
  s->dataReceived(reinterpret_cast<const uint8_t*>("part"), 4);
  s->close("Files withdrawn by source");
  EXPECT_EQ("failed Files withdrawn by source", owner.lines.back());
  EXPECT_TRUE(dir.names().empty());

  // Paused, with its end already waiting behind buffered bytes: a failure
  // does not wait for a resume that may never come.
  s = make("b");
  s->dataReceived(reinterpret_cast<const uint8_t*>("qqq"), 3);
  s->paused = true;
  s->dataReceived(reinterpret_cast<const uint8_t*>("qq"), 2);
  s->close("");
  s->close("Connection closed");
  EXPECT_EQ("failed Connection closed", owner.lines.back());
  EXPECT_TRUE(dir.names().empty());
}

TEST_F(Stream, FilesGetThePermissionBitsOnlyLessTheUmask) {
  Umask mask(022);
  struct Case {
    int mode;
    int expected;
  } cases[] = {
    {0100755, 0755}, {0104755, 0755}, {0102777, 0755}, {01777, 0755}, {-1, 0644}, {0100600, 0600},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "f" + std::to_string(n++);
    make(name, c.mode)->close("");
    EXPECT_EQ(c.expected, ScratchDir::modeOf(dir.at(name))) << std::oct << c.mode;
  }
  mkdir(dir.at("folder").c_str(), 0700);
  ft::FileStream::setPermissions(dir.at("folder").c_str(), withMode(041777));
  EXPECT_EQ(0755, ScratchDir::modeOf(dir.at("folder")));
}

TEST_F(Stream, AnUnusableBufferSizeIsRefused) {
  ParamOverride none("FileTransferBufferSize", "0");
  zortest::LogCapture log("FileStream");
  ft::FileStream* s = make("a");
  EXPECT_EQ(262144u, s->getByteLimit());
  EXPECT_EQ(1, log.count("FileTransferBufferSize 0 refused, 262144 used"));
  s->close("");
}

TEST_F(Stream, AFailedWriteStallsAndKeepsTheBytes) {
  // A file size limit makes the file refuse bytes like a full disk.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  ft::FileStream* s = make("a");
  rlimit small = old;
  small.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &small);
  s->dataReceived(reinterpret_cast<const uint8_t*>("12345678"), 8);
  s->dataReceived(reinterpret_cast<const uint8_t*>("9"), 1);
  setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_EQ(2u, owner.lines.size());
  EXPECT_EQ("progress 4", owner.lines[0]);
  EXPECT_EQ(0u, owner.lines[1].find("stalled write")) << owner.lines[1];
  // The owner pauses on a stall; the granted limit stays where it was.
  s->paused = true;
  EXPECT_EQ(0u, s->getByteLimit());
  s->paused = false;
  EXPECT_EQ(9u + 262144u - 5u, s->getByteLimit());
  EXPECT_TRUE(s->flush());
  s->close("");
  EXPECT_EQ("complete", owner.lines.back());
  EXPECT_EQ("123456789", ScratchDir::read(dir.at("a")));
}

// A full disk is no stall to wait out: the file ends with the refusal the
// reserve gives, and its part goes, also when its end came while paused.
TEST_F(Stream, AFullDiskRefusesTheFileInsteadOfStalling) {
  zortest::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string refusal = "Not enough free disk space: " + disk.at("a") +
                              " needs 4 bytes; 0 bytes is free and 204 KiB must stay free.";
  ft::FileStream* ended = new ft::FileStream(disk.at("a").c_str(), withMode(0100644), &owner);
  ft::FileStream* waiting = new ft::FileStream(disk.at("b").c_str(), withMode(0100644), &owner);
  for (ft::FileStream* s : {ended, waiting}) {
    s->paused = true;
    s->dataReceived(reinterpret_cast<const uint8_t*>("data"), 4);
  }
  ended->close("");
  ASSERT_TRUE(disk.fill("filler"));
  for (ft::FileStream* s : {ended, waiting}) s->paused = false;
  EXPECT_FALSE(ended->flush());
  EXPECT_EQ((std::vector<std::string>{"failed " + refusal}), owner.lines);
  // Still open, it waits for its owner to end the transfer with the text.
  EXPECT_FALSE(waiting->flush());
  EXPECT_EQ(1u, owner.lines.size());
  EXPECT_EQ(std::string(waiting->refusal()), "Not enough free disk space: " + disk.at("b") +
                                            " needs 4 bytes; 0 bytes is free and 204 KiB must stay free.");
  EXPECT_THROW(waiting->dataReceived(reinterpret_cast<const uint8_t*>("more"), 4), ft::DiskReserve::Exceeded);
  waiting->close(waiting->refusal());
  EXPECT_EQ((std::vector<std::string>{"filler"}), disk.names());
}

// On a disk that filled while the file was paused, the first write after
// the resume is short: that is the refusal too, not a stall that nothing
// would drive again, also when the file's end already came.
TEST_F(Stream, AShortWriteOntoAFullDiskIsTheRefusal) {
  zortest::SmallDisk disk(4 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string piece(20000, 'x');
  ft::FileStream* ended = new ft::FileStream(disk.at("a").c_str(), withMode(0100644), &owner);
  ft::FileStream* waiting = new ft::FileStream(disk.at("b").c_str(), withMode(0100644), &owner);
  for (ft::FileStream* s : {ended, waiting}) {
    // One byte on disk leaves the rest of its page for a short write.
    s->dataReceived(reinterpret_cast<const uint8_t*>("x"), 1);
    s->paused = true;
    s->dataReceived(reinterpret_cast<const uint8_t*>(piece.data()), static_cast<int>(piece.size()));
  }
  ended->close("");
  ASSERT_TRUE(disk.fill("filler"));
  owner.lines.clear();
  for (ft::FileStream* s : {ended, waiting}) s->paused = false;
  EXPECT_FALSE(ended->flush());
  ASSERT_EQ(2u, owner.lines.size());
  EXPECT_EQ(0u, owner.lines[1].find("failed Not enough free disk space: " + disk.at("a") + " needs "))
    << owner.lines[1];
  EXPECT_FALSE(waiting->flush());
  ASSERT_NE(nullptr, waiting->refusal());
  EXPECT_EQ(0u, std::string(waiting->refusal()).find("Not enough free disk space: " + disk.at("b")));
  waiting->close(waiting->refusal());
  EXPECT_EQ((std::vector<std::string>{"filler"}), disk.names());
}
