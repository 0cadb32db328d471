/*
 * Checks that a file is replaced as a whole or not at all. Content goes to a temporary beside the
 * target, named with ".tmp", and takes the target's place at commit; without a commit the
 * temporary is removed on destruction. Each test starts from a target holding "good" and looks at
 * content, mode and leftovers afterwards. Full disks are imitated with a limit on file size.
 */
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/TransactedFile.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

  class TransactedFileTest : public ::testing::Test {
  protected:
    // Mode 0640 differs from the 0600 of private files, so the tests can tell a copied mode from a
    // private one.
    void SetUp() override { scratch.write("settings", "good", 0640); }
    std::string content(const std::string& p) { return scratch.read(p); }
    mode_t modeOf(const std::string& p) { return scratch.modeOf(p); }

    zortest::ScratchDir scratch{"zorTransactedTest"};
    // Both this reference and target are taken from scratch, which therefore comes first.
    const std::string& dir = scratch.path();
    std::string target = scratch.at("settings");
  };

  // Lets files grow to at most limit bytes while it lives, as a full disk
  // would.
  struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t limit) {
      getrlimit(RLIMIT_FSIZE, &saved);
      // Going over the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets
      // the write fail with an error instead.
      oldHandler = signal(SIGXFSZ, SIG_IGN);
      struct rlimit l = saved;
      // Lowers the soft limit alone; the hard limit stays, so the destructor may raise the soft
      // one again without privileges.
      l.rlim_cur = limit;
      setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
      setrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, oldHandler);
    }
    struct rlimit saved;
    void (*oldHandler)(int);
  };

}

TEST_F(TransactedFileTest, CommitReplacesTargetKeepingItsPermissions) {
  {
    plat::TransactedFile t(target.c_str());
    EXPECT_EQ(target + ".tmp", t.tempPath());
    fputs("better", t.file());
    // Nothing reaches the target before commit.
    EXPECT_EQ("good", content(target));
    t.commit();
    EXPECT_EQ(nullptr, t.tempPath());
  }
  EXPECT_EQ("better", content(target));
  EXPECT_EQ(0640u, modeOf(target));
  EXPECT_FALSE(plat::pathExists((target + ".tmp").c_str()));
}

TEST_F(TransactedFileTest, AbandonedTransactionLeavesTargetAndRemovesTemporary) {
  {
    plat::TransactedFile t(target.c_str());
    fputs("half", t.file());
  }
  EXPECT_EQ("good", content(target));
  EXPECT_FALSE(plat::pathExists((target + ".tmp").c_str()));
}

TEST_F(TransactedFileTest, PrivateFileIsNeverReadableByOthers) {
  std::string fresh = dir + "/key";
  {
    plat::TransactedFile t(fresh.c_str(), true, true);
    EXPECT_EQ(0600u, modeOf(t.tempPath()));
    t.commit();
  }
  EXPECT_EQ(0600u, modeOf(fresh));
  {
    // The target exists with 0640 here, so taking over its mode would let the group read the new
    // content.
    plat::TransactedFile t(target.c_str(), false, true);
    EXPECT_EQ(0600u, modeOf(t.tempPath())) << "the target's group bits are not copied";
    t.commit();
  }
  EXPECT_EQ(0600u, modeOf(target));
}

TEST_F(TransactedFileTest, FailedWritesNeverReplaceTheTarget) {
  // The write error surfaces only when the buffer is flushed at commit.
  {
    // Declared before t and so destroyed after it: the limit holds during the commit and the
    // cleanup.
    FileSizeLimit limit(4);
    plat::TransactedFile t(target.c_str());
    // These 21 bytes fit the stream's buffer, so fputs itself reports no error.
    fputs("too long for the disk", t.file());
    EXPECT_THROW(t.commit(), plat::SystemException);
  }
  EXPECT_EQ("good", content(target));
  EXPECT_FALSE(plat::pathExists((target + ".tmp").c_str()));

  // A write that failed earlier and was ignored by the writer, with nothing
  // left in the buffer: only the stream's error flag remembers it.
  {
    plat::TransactedFile t(target.c_str());
    {
      FileSizeLimit limit(4);
      // Without a buffer the write fails right in fputs. The limit is lifted before commit, so a
      // commit that looked just at its own flush would succeed and install a cut-off file.
      setvbuf(t.file(), nullptr, _IONBF, 0);
      fputs("too long for the disk", t.file());
    }
    EXPECT_THROW(t.commit(), plat::SystemException);
  }
  EXPECT_EQ("good", content(target));
}

TEST_F(TransactedFileTest, StaleTemporaryLinkIsNotWrittenThrough) {
  scratch.write("victim", "untouched");
  std::string victim = scratch.at("victim");
  // Opening the temporary's path plainly would follow this link and overwrite victim.
  ASSERT_EQ(0, symlink(victim.c_str(), (target + ".tmp").c_str()));
  {
    plat::TransactedFile t(target.c_str());
    fputs("new", t.file());
    t.commit();
  }
  EXPECT_EQ("untouched", content(victim));
  EXPECT_EQ("new", content(target));
}

TEST_F(TransactedFileTest, UnwritableDirectoryThrowsAtOnce) {
  std::string p = dir + "/no/such/dir/file";
  try {
    plat::TransactedFile t(p.c_str());
    ADD_FAILURE();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(ENOENT, e.error);
    // The 14 is the 9 characters of "fileOpen(" plus the 5 of ".tmp)".
    EXPECT_EQ(0, strncmp(e.str(), ("fileOpen(" + p + ".tmp)").c_str(), p.size() + 14)) << e.str();
  }
}
