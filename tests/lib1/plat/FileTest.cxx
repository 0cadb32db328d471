/*
 * Checks the file helpers on real files: opening, renaming and removing, sizes and times, locking
 * between processes, making and removing directories, permissions, resolving links and searching
 * PATH. Many operations come in two forms, one that returns a failure and one that throws, and the
 * tests compare both. Each test works in a scratch directory of its own through the fixture's
 * short helpers. Tests that change the umask, the working directory or PATH put it back, because
 * the whole process shares these.
 */
#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "lib1/plat/Time.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

  class FileTest : public ::testing::Test {
  protected:
    std::string at(const char* name) { return scratch.at(name); }
    void write(const char* name, const char* text, mode_t mode = 0644) { scratch.write(name, text, mode); }
    std::string read(const char* name) { return scratch.read(at(name)); }
    mode_t modeOf(const std::string& p) { return scratch.modeOf(p); }

    zortest::ScratchDir scratch{"zorFileTest"};
    // Initialised from scratch, so it has to be declared after it.
    const std::string& dir = scratch.path();
  };

  std::string messageOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const plat::Exception& e) {
      return e.str();
    }
    // A call that should have thrown returns this text and so fails the comparison with the
    // expected message.
    return "<no exception>";
  }

}

TEST_F(FileTest, TryFileOpenModes) {
  write("f", "keep");
  FILE* f = plat::tryFileOpen(at("f").c_str(), "rb+");
  ASSERT_TRUE(f);
  EXPECT_EQ('k', fgetc(f));
  // On a stream open for both, C requires a repositioning between a read and a following write.
  EXPECT_EQ(0, fseek(f, 0, SEEK_SET));
  EXPECT_EQ(1u, fwrite("K", 1, 1, f));
  // The descriptor is closed on exec although the mode did not ask for it with "e".
  EXPECT_TRUE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC);
  fclose(f);
  EXPECT_EQ("Keep", read("f"));

  errno = 0;
  // "x" demands a new file, so the existing one is refused and its content stays.
  EXPECT_EQ(nullptr, plat::tryFileOpen(at("f").c_str(), "wx"));
  EXPECT_EQ(EEXIST, errno);
  EXPECT_EQ("Keep", read("f"));

  // A mode has to start with a small r, w or a and go on with known letters. errno is cleared for
  // each row, so EINVAL must come from that call.
  for (const char* bad : {"x", "b", "+r", "rq", "", "R"}) {
    errno = 0;
    EXPECT_EQ(nullptr, plat::tryFileOpen(at("f").c_str(), bad)) << bad;
    EXPECT_EQ(EINVAL, errno) << bad;
  }

  f = plat::tryFileOpen(at("f").c_str(), "ae");
  ASSERT_TRUE(f);
  fputs("!", f);
  fclose(f);
  EXPECT_EQ("Keep!", read("f"));

  EXPECT_EQ("fileOpen(" + at("none") + "): " + strerror(ENOENT) + " (2)",
            messageOf([&] { plat::fileOpen(at("none").c_str(), "r"); }));
}

TEST_F(FileTest, ExistenceRemovalAndRenaming) {
  write("f", "x");
  EXPECT_TRUE(plat::fileExists(at("f").c_str()));
  EXPECT_TRUE(plat::pathExists(dir.c_str()));
  EXPECT_TRUE(plat::isDirectory(dir.c_str()));
  EXPECT_FALSE(plat::isDirectory(at("f").c_str()));
  EXPECT_FALSE(plat::fileExists(at("none").c_str()));
  // A missing file is a plain false, but a path that leads through a regular file is an error.
  EXPECT_THROW(plat::fileExists((at("f") + "/below").c_str()), plat::SystemException);  // ENOTDIR

  plat::fileRename(at("f").c_str(), at("g").c_str());
  EXPECT_EQ("x", read("g"));
  // f was renamed away above, so there is nothing left to rename.
  EXPECT_FALSE(plat::tryRename(at("f").c_str(), at("h").c_str()));
  EXPECT_EQ("fileRename(" + at("f") + "," + at("h") + "): " + strerror(ENOENT) + " (2)",
            messageOf([&] { plat::fileRename(at("f").c_str(), at("h").c_str()); }));
  plat::fileRemove(at("g").c_str());
  EXPECT_FALSE(plat::tryRemove(at("g").c_str()));
  EXPECT_THROW(plat::fileRemove(at("g").c_str()), plat::SystemException);
}

TEST_F(FileTest, SizesPositionsAndTimes) {
  write("f", "0123456789");
  FILE* f = plat::fileOpen(at("f").c_str(), "r+");
  plat::fileSeek(f, 3, SEEK_SET);
  EXPECT_EQ(10, plat::fileLength(f));
  EXPECT_EQ(3, plat::fileTell(f)) << "fileLength keeps the position";
  plat::fileTruncate(f, 4);
  EXPECT_EQ(4, plat::fileLength(f));
  EXPECT_THROW(plat::fileSeek(f, -100, SEEK_SET), plat::SystemException);
  fclose(f);
  EXPECT_EQ(4, plat::fileGetSize(at("f").c_str()));
  EXPECT_THROW(plat::fileGetSize(at("none").c_str()), plat::SystemException);

  // The first time is that of the last access, the second that of the last change. They differ so
  // that reading the wrong one would show.
  struct timeval times[2] = {{1000000000, 0}, {1700000000, 0}};
  ASSERT_EQ(0, utimes(at("f").c_str(), times));
  EXPECT_EQ(plat::timeFromUnix(1700000000), plat::fileGetModTime(at("f").c_str()));
}

TEST_F(FileTest, LockIsRefusedWhileAnotherProcessHoldsIt) {
  write("lock", "");
  int ready[2], release[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(release));
  pid_t child = fork();
  if (child == 0) {
    // While the child held this end open itself, its read below would not see the pipe close and
    // would wait for ever.
    close(release[1]);
    FILE* f = plat::fileOpen(at("lock").c_str(), "r+");
    char c = plat::fileLock(f, true) ? 'y' : 'n';
    // The parent waits for this byte, so its own attempt comes after the child has the lock. The
    // leading :: picks the system call, not the fixture's write.
    if (::write(ready[1], &c, 1) != 1) _exit(1);
    // Holds the lock until the parent closes its end, when read returns 0.
    if (::read(release[0], &c, 1) < 0) _exit(1);
    // Leaves without running the fixture's cleanup or the rest of the tests in the child.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(1, ::read(ready[0], &c, 1));
  EXPECT_EQ('y', c);
  FILE* f = plat::fileOpen(at("lock").c_str(), "r+");
  // This has to return at once and not wait, as the child lets go only after the close that
  // follows.
  EXPECT_FALSE(plat::fileLock(f, false));
  close(release[1]);
  int status;
  // Once the child has ended its lock is gone, so the next attempt must succeed.
  waitpid(child, &status, 0);
  EXPECT_TRUE(plat::fileLock(f, false));
  plat::fileUnlock(f);
  fclose(f);
  close(ready[0]);
  close(ready[1]);
  close(release[0]);
}

TEST_F(FileTest, MakingDirectories) {
  EXPECT_TRUE(plat::mkDir(at("d").c_str(), false, false));
  // An existing directory gives false, while a file of that name, below, is an error.
  EXPECT_FALSE(plat::mkDir(at("d").c_str(), false, false));
  write("file", "");
  EXPECT_EQ("mkDir(" + at("file") + "): " + strerror(EEXIST) + " (17)",
            messageOf([&] { plat::mkDir(at("file").c_str(), false, false); }));

  // A fixed umask keeps the modes checked below independent of the environment.
  mode_t old = umask(022);
  EXPECT_TRUE(plat::mkDirs(at("a/b/c").c_str(), true, false));
  for (const char* p : {"a", "a/b", "a/b/c"}) EXPECT_EQ(0700u, modeOf(at(p))) << p;

  // Both directories are opened up again to show which of them the next call makes private.
  ASSERT_EQ(0, chmod(at("a").c_str(), 0755));
  ASSERT_EQ(0, chmod(at("a/b").c_str(), 0755));
  EXPECT_FALSE(plat::mkDirs(at("a/b").c_str(), true, true));
  EXPECT_EQ(0755u, modeOf(at("a"))) << "an existing parent is left alone";
  EXPECT_EQ(0700u, modeOf(at("a/b"))) << "the existing last directory is made private";

  ASSERT_EQ(0, chmod(at("a").c_str(), 02751));
  EXPECT_TRUE(plat::mkDirMatchParent(at("a/shared").c_str(), false));
  // The new directory takes its parent's mode with the set-group-ID bit; the mask leaves 02751 as
  // it is.
  EXPECT_EQ(02751u & 07755, modeOf(at("a/shared")));
  EXPECT_TRUE(plat::mkDirMatchParent(at("a/mine").c_str(), true));
  // A private directory keeps the set-group-ID bit but gives the group and others no access.
  EXPECT_EQ(02700u, modeOf(at("a/mine")));
  EXPECT_FALSE(plat::mkDirMatchParent(at("a/mine").c_str(), true));
  umask(old);

  EXPECT_THROW(plat::mkDirs((at("file") + "/x/y").c_str(), false, false), plat::SystemException);
}

TEST_F(FileTest, PermissionsAndPrivacy) {
  write("src", "", 0751);
  write("dst", "", 0600);
  EXPECT_TRUE(plat::fileCopyPerms(at("src").c_str(), at("dst").c_str()));
  EXPECT_EQ(0751u, modeOf(at("dst")));
  EXPECT_FALSE(plat::fileCopyPerms(at("none").c_str(), at("dst").c_str()));
  plat::fileMakePrivate(at("dst").c_str());
  // Making 0751 private keeps the owner's 7 and clears the rest.
  EXPECT_EQ(0700u, modeOf(at("dst")));
  EXPECT_THROW(plat::fileMakePrivate(at("none").c_str()), plat::SystemException);
}

TEST_F(FileTest, RemovingATreeRemovesLinksNotTheirTargets) {
  ASSERT_TRUE(plat::mkDirs(at("t/sub/deeper").c_str(), false, false));
  write("t/sub/deeper/f", "");
  write("t/top", "");
  ASSERT_TRUE(plat::mkDir(at("outside").c_str(), false, false));
  write("outside/precious", "yes");
  // If the removal followed this link, it would delete the file outside the tree.
  ASSERT_EQ(0, symlink(at("outside").c_str(), at("t/link").c_str()));

  EXPECT_THROW(plat::rmDir(at("t").c_str(), false), plat::SystemException);  // not empty
  plat::rmDir(at("t").c_str(), true);
  EXPECT_FALSE(plat::pathExists(at("t").c_str()));
  EXPECT_EQ("yes", read("outside/precious"));
}

TEST_F(FileTest, RealPath) {
  ASSERT_TRUE(plat::mkDirs(at("real/inner").c_str(), false, false));
  write("real/inner/f", "");
  ASSERT_EQ(0, symlink(at("real").c_str(), at("abs").c_str()));
  // A relative target is resolved from the directory holding the link, not from the working
  // directory.
  ASSERT_EQ(0, symlink("real/inner", at("rel").c_str()));
  ASSERT_EQ(0, symlink("loop2", at("loop1").c_str()));
  ASSERT_EQ(0, symlink("loop1", at("loop2").c_str()));

  plat::String resolvedDir = plat::realPath(dir.c_str());  // /tmp may itself be a link
  std::string base = resolvedDir.get();
  EXPECT_EQ(base + "/real/inner/f", plat::realPath(at("abs/inner/f").c_str()).get());
  EXPECT_EQ(base + "/real/inner/f", plat::realPath(at("rel/f").c_str()).get());
  // Following rel first would lead to real/inner, and its parent would be real.
  EXPECT_EQ(base, plat::realPath(at("rel/..").c_str()).get())
      << ".. is folded on the text before links are followed";

  plat::String cwd = plat::getCwd();
  plat::chDir(at("real").c_str());
  EXPECT_EQ(base + "/real/inner", plat::realPath("inner/./").get());
  // Later tests and relative paths depend on the working directory, so it is restored.
  plat::chDir(cwd.get());
  EXPECT_STREQ("/", plat::realPath("/").get());

  EXPECT_EQ("realpath(" + at("loop1") + "): " + strerror(ELOOP) + " (40)",
            messageOf([&] { plat::realPath(at("loop1").c_str()); }));
  EXPECT_EQ("realpath(" + at("real/inner/f/x") + "): " + strerror(ENOTDIR) + " (20)",
            messageOf([&] { plat::realPath(at("real/inner/f/x").c_str()); }));
  EXPECT_EQ("realpath(" + at("none") + "): " + strerror(ENOENT) + " (2)",
            messageOf([&] { plat::realPath(at("none").c_str()); }));
}

TEST_F(FileTest, FindInPath) {
  ASSERT_TRUE(plat::mkDir(at("first").c_str(), false, false));
  ASSERT_TRUE(plat::mkDir(at("second").c_str(), false, false));
  // This tool comes first in PATH but is not executable, while the one in second is.
  write("first/tool", "", 0644);
  write("second/tool", "#!/bin/sh\n", 0755);
  write("second/other", "#!/bin/sh\n", 0755);
  plat::String base = plat::realPath(dir.c_str());

  const char* saved = getenv("PATH");
  std::string savedPath = saved ? saved : "";
  setenv("PATH", (at("nothing") + ":" + at("first") + ":" + at("second")).c_str(), 1);
  EXPECT_EQ(nullptr, os::findInPath("tool", true).get())
      << "the first candidate that exists decides";
  EXPECT_EQ(std::string(base.get()) + "/second/other", os::findInPath("other", true).get());
  // With false, a bare name is not looked up in PATH, though a path with a slash, below, is still
  // checked.
  EXPECT_EQ(nullptr, os::findInPath("other", false).get());
  EXPECT_EQ(nullptr, os::findInPath("missing", true).get());
  EXPECT_EQ(std::string(base.get()) + "/second/tool", os::findInPath(at("second/tool").c_str(), false).get());
  EXPECT_EQ(nullptr, os::findInPath(at("first/tool").c_str(), true).get());

  setenv("PATH", (at("nothing") + ":~/bin:" + at("second")).c_str(), 1);
  // The search stops at the '~' entry with an exception, although second, after it, has the file.
  EXPECT_EQ("PATH contains invalid '~' character", messageOf([] { os::findInPath("other", true); }));
  unsetenv("PATH");
  EXPECT_EQ(nullptr, os::findInPath("other", true).get());
  setenv("PATH", savedPath.c_str(), 1);

  // The file is executable but lacks the set-user-ID bit.
  EXPECT_FALSE(os::isSetuidRootExecutable(at("second/tool").c_str()));
}
