/*
 * These tests run an identity store against a real file of name=hex lines and compare the file's
 * exact bytes after each change. The fixture makes a fresh directory for each test; read and write
 * go round the store, so a test can plant odd content and see precisely what set leaves behind.
 * The last two tests fork child processes, one to make a write fail and one to let several writers
 * compete, and the parent judges the outcome from exit codes and the file.
 */
#include "lib2/qnutil/FileIdStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

  // The fixture has the same name as the class it tests, so the tests must write
  // qnutil::FileIdStore to get the store.
  class FileIdStore : public ::testing::Test {
  protected:
    void SetUp() override {
      // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
      char pattern[] = "/tmp/fileidstoreXXXXXX";
      ASSERT_NE(nullptr, mkdtemp(pattern));
      dir = pattern;
      path = dir + "/identities";
    }
    // rmdir removes only an empty directory, so the file and a possible temporary file beside it
    // have to go first.
    void TearDown() override {
      unlink(path.c_str());
      unlink((path + ".tmp").c_str());
      rmdir(dir.c_str());
    }

    std::string read() const {
      std::ifstream in(path, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
    }
    void write(const std::string& content) const {
      std::ofstream(path, std::ios::binary) << content;
    }

    std::string dir;
    std::string path;
  };

  plat::MBuf<unsigned char> bytes(std::initializer_list<unsigned char> b) {
    return plat::MBuf<unsigned char>(b.begin(), int(b.size()));
  }

  TEST_F(FileIdStore, MissingFile) {
    qnutil::FileIdStore store(path.c_str());
    plat::MBuf<unsigned char> out;
    EXPECT_FALSE(store.get("a", out));
    EXPECT_TRUE(store.findName(bytes({ 1 })).isNull());

    // With the mask at zero nothing is taken from the mode the store asks for, so 0600 below is
    // the store's own choice.
    mode_t old = umask(0);
    store.set("host", bytes({ 0xAB, 0x01 }));
    umask(old);
    EXPECT_EQ("host=ab01\n", read());
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ASSERT_TRUE(store.get("HOST", out));
    EXPECT_EQ(bytes({ 0xAB, 0x01 }), out);
  }

  TEST_F(FileIdStore, ChangedEntryMovesLastAndCommentsStay) {
    write(";c\na=01\nb=02\n");
    qnutil::FileIdStore store(path.c_str());
    // Names match without regard to case: the line of "a" is dropped and the new one goes to the
    // end, spelled as in this call.
    store.set("A", bytes({ 3 }));
    EXPECT_EQ(";c\nb=02\nA=03\n", read());
    store.set("srv/extra", bytes({ 5, 1 }));
    // "srv" is also the start of "srv/extra"; setting it must leave the longer name alone.
    store.set("srv", bytes({ 9 }));
    EXPECT_EQ(";c\nb=02\nA=03\nsrv/extra=0501\nsrv=09\n", read());
    plat::MBuf<unsigned char> out;
    ASSERT_TRUE(store.get("SRV/Extra", out));
    EXPECT_EQ(bytes({ 5, 1 }), out);
  }

  TEST_F(FileIdStore, ChangedEntryReplacesEveryEntryOfTheName) {
    // A file edited by hand may name a server twice, and a NUL byte may
    // sit in a line; neither may hide the new value from get.
    write(std::string("d=01\nx\0zz\nb=03\nD=02\n", 20));
    qnutil::FileIdStore store(path.c_str());
    plat::MBuf<unsigned char> out;
    ASSERT_TRUE(store.get("b", out));
    EXPECT_EQ(bytes({ 3 }), out);
    store.set("d", bytes({ 4 }));
    // The length is given because a plain literal would end at the NUL: three lines of five bytes
    // make 15. Both "d" and "D" are gone.
    EXPECT_EQ(std::string("x\0zz\nb=03\nd=04\n", 15), read());
    ASSERT_TRUE(store.get("d", out));
    EXPECT_EQ(bytes({ 4 }), out);
  }

  TEST_F(FileIdStore, EmptyValueRemovesEntry) {
    qnutil::FileIdStore store(path.c_str());
    store.set("x", plat::MBuf<unsigned char>());
    EXPECT_EQ("", read());  // created, empty
    write("keep\n\na=01\n;a=02\n");
    // Only the entry itself goes. The line without an equals sign, the blank line and the
    // commented entry of the same name stay as they were.
    store.set("a", plat::MBuf<unsigned char>());
    EXPECT_EQ("keep\n\n;a=02\n", read());
  }

  TEST_F(FileIdStore, Lookups) {
    write(";host=ff\nHost=0A0b\nx=0g\ncr=01\r\nnoequals\ndup=07\nsame=07\ndup=08\nlast=09");
    // Each line planted above is one case: a comment, mixed case, a digit that is not hex, a
    // carriage return, no equals sign, a repeated name and a last line without a line feed. For
    // the repeated name the first entry counts.
    qnutil::FileIdStore store(path.c_str());
    plat::MBuf<unsigned char> out;
    ASSERT_TRUE(store.get("host", out));
    EXPECT_EQ(bytes({ 0x0A, 0x0B }), out);
    EXPECT_FALSE(store.get("x", out));
    EXPECT_FALSE(store.get("cr", out));
    EXPECT_FALSE(store.get("noequals", out));
    ASSERT_TRUE(store.get("dup", out));
    EXPECT_EQ(bytes({ 7 }), out);
    ASSERT_TRUE(store.get("last", out));
    EXPECT_EQ(bytes({ 9 }), out);

    EXPECT_STREQ("dup", store.findName(bytes({ 7 })).get());
    EXPECT_STREQ("x", store.findName(plat::MBuf<unsigned char>()).get());
    EXPECT_STREQ("last", store.findName(bytes({ 9 })).get());
    // The value ff stands only in the comment line, which is not an entry.
    EXPECT_TRUE(store.findName(bytes({ 0xFF })).isNull());
  }

  TEST_F(FileIdStore, LastLineWithoutLineFeedStaysApart) {
    write("a=01");
    qnutil::FileIdStore store(path.c_str());
    // The store has to end the old last line before it appends, or the two entries would run
    // together as "a=01b=02".
    store.set("b", bytes({ 2 }));
    EXPECT_EQ("a=01\nb=02\n", read());
  }

  TEST_F(FileIdStore, NamesTheFormatCannotHoldAreRefused) {
    write("a=01\n");
    qnutil::FileIdStore store(path.c_str());
    for (const char* name : { "evil\nother", "a=b", ";a", "cr\r" })
      EXPECT_THROW(store.set(name, bytes({ 1 })), plat::Exception) << name;
    EXPECT_EQ("a=01\n", read());
  }

  TEST_F(FileIdStore, FailedWriteKeepsTheOldFile) {
    // The file is 215 bytes long and stays so when b changes, well above the 64 bytes the child
    // may write.
    std::string before = ";keep\n" + std::string(200, 'k') + "=01\nb=02\n";
    write(before);
    // The limit is set in a child, because it would otherwise stay in force for the whole test
    // process.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The file may grow to a few bytes only: the write runs short.
      signal(SIGXFSZ, SIG_IGN);
      // With the signal ignored, a write past the limit returns an error instead of killing the
      // child, so the store gets the chance to throw.
      struct rlimit limit = { 64, 64 };
      setrlimit(RLIMIT_FSIZE, &limit);
      qnutil::FileIdStore store(path.c_str());
      try {
        store.set("b", bytes({ 3 }));
      } catch (const plat::Exception&) {
        // _exit leaves at once, without running the parent's test framework and cleanup a second
        // time in the child. Code 0 means that set threw, 1 that it returned.
        _exit(0);
      }
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the short write was reported as success";
    EXPECT_EQ(before, read());
    EXPECT_NE(0, access((path + ".tmp").c_str(), F_OK));
  }

  TEST_F(FileIdStore, ConcurrentWritersLoseNothing) {
    const int writers = 4, entries = 20;
    std::vector<pid_t> pids;
    for (int w = 0; w < writers; w++) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        qnutil::FileIdStore store(path.c_str());
        try {
          for (int i = 0; i < entries; i++) {
            std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
            store.set(name.c_str(), bytes({ (unsigned char)w, (unsigned char)i }));
          }
        } catch (const plat::Exception&) {
          _exit(1);
        }
        _exit(0);
      }
      // The parent waits only after all children are started, so that their writes can overlap.
      pids.push_back(pid);
    }
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(pid, waitpid(pid, &status, 0));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    qnutil::FileIdStore store(path.c_str());
    plat::MBuf<unsigned char> out;
    for (int w = 0; w < writers; w++) {
      for (int i = 0; i < entries; i++) {
        std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
        ASSERT_TRUE(store.get(name.c_str(), out)) << name;
        EXPECT_EQ(bytes({ (unsigned char)w, (unsigned char)i }), out);
      }
    }
    std::string content = read();
    // Four writers with 20 entries each give 80 lines; a higher count would mean stray or doubled
    // lines that the lookups above cannot see.
    EXPECT_EQ(size_t(writers * entries), size_t(std::count(content.begin(), content.end(), '\n')));
  }

}
