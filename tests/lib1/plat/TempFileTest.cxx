/*
 * Checks temporary files as they appear on disk: name, mode, removal, retry on a taken name and
 * choice of directory. The fixture points TMPDIR at a scratch directory for each test and restores
 * it afterwards. Two tests replace the random source with a script of fixed numbers, so that exact
 * file names can be expected. The script and its position are shared globals, which such a test
 * sets before it installs the source.
 */
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/Random.h"
#include "lib1/plat/TempFile.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

  class TempFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
      const char* t = getenv("TMPDIR");
      // Kept apart from the value, so that a variable that was unset is unset again in TearDown
      // instead of being left empty.
      hadTmpdir = t != nullptr;
      if (t) savedTmpdir = t;
      setenv("TMPDIR", dir.c_str(), 1);
    }
    void TearDown() override {
      plat::setRandomSource(nullptr);
      if (hadTmpdir) setenv("TMPDIR", savedTmpdir.c_str(), 1);
      else unsetenv("TMPDIR");
    }
    zortest::ScratchDir scratch{"zorTempFileTest"};
    // Refers into scratch, so scratch has to be declared first.
    const std::string& dir = scratch.path();
    std::string savedTmpdir;
    bool hadTmpdir = false;
  };

  // A random source that hands out the numbers of a script, 8 bytes each.
  std::vector<uint64_t> script;
  size_t next;
  // Writes the number big-endian, lowest byte last. The script must not be empty, as its size is
  // the divisor that makes it repeat.
  void scripted(void* buf, size_t len) {
    ASSERT_EQ(8u, len);
    uint64_t n = script[next++ % script.size()];
    for (int i = 7; i >= 0; i--) {
      static_cast<unsigned char*>(buf)[i] = n & 0xff;
      n >>= 8;
    }
  }

}

TEST_F(TempFileTest, NameModeAndRemoval) {
  const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string path;
  {
    plat::TempFile t("job");
    path = t.getPath();
    // The slash, three letters of prefix and eight random characters.
    ASSERT_EQ(dir.size() + 1 + 3 + 8, path.size());
    EXPECT_EQ(dir + "/job", path.substr(0, dir.size() + 4));
    for (char c : path.substr(path.size() - 8)) EXPECT_TRUE(strchr(alphabet, c)) << c;
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    fputs("scratch", t.file());
    rewind(t.file());
    char buf[8] = "";
    EXPECT_TRUE(fgets(buf, sizeof(buf), t.file())) << "opened for reading and writing";
  }
  EXPECT_FALSE(plat::pathExists(path.c_str()));

  plat::TempFile kept(nullptr);
  EXPECT_EQ(dir + "/zor", std::string(kept.getPath()).substr(0, dir.size() + 4));
  // With removal switched off the test has to delete the file itself.
  kept.removeOnDestruction = false;
  kept.file().reset();
  plat::fileRemove(kept.getPath());
}

TEST_F(TempFileTest, NameDigitsComeFromBigEndianNumberLeastSignificantFirst) {
  // Digits in base 62 are 61, 1 and 35, then zeros. Indexed into the alphabet these are z, 1 and
  // Z, so the name ends in z1Z00000.
  script = {61 + 62 * 1 + 62ull * 62 * 35};
  next = 0;
  plat::setRandomSource(scripted);
  plat::TempFile t("n");
  EXPECT_EQ(dir + "/nz1Z00000", t.getPath());
}

TEST_F(TempFileTest, ClashingNamesAreRetriedThenRefused) {
  // The first file takes 0; the second draws 0 again, clashes, and gets 1.
  script = {0, 0, 1};
  next = 0;
  plat::setRandomSource(scripted);
  plat::TempFile first("c");
  EXPECT_EQ(dir + "/c00000000", first.getPath());
  plat::TempFile second("c");
  EXPECT_EQ(dir + "/c10000000", second.getPath()) << "a clash draws a new name";

  // Every draw now gives 0, whatever next has reached, and first still holds that name, so no
  // retry can succeed.
  script = {0};
  try {
    plat::TempFile third("c");
    ADD_FAILURE();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(EEXIST, e.error);
    EXPECT_EQ(0, strncmp(e.str(), "mkstemp: ", 9)) << e.str();
  }
}

TEST_F(TempFileTest, TempDirFallsBackToTmpThenSlashTmp) {
  EXPECT_EQ(dir, plat::TempFile::tempDir().get());
  unsetenv("TMPDIR");
  setenv("TMP", "/var/tmp", 1);
  EXPECT_STREQ("/var/tmp", plat::TempFile::tempDir().get());
  unsetenv("TMP");
  EXPECT_STREQ("/tmp", plat::TempFile::tempDir().get());
  // An empty TMPDIR counts as unset.
  setenv("TMPDIR", "", 1);
  EXPECT_STREQ("/tmp", plat::TempFile::tempDir().get());
}
