/*
 * Lists and judges folders made in a scratch directory on the real file system. The listing helper
 * runs the browser's beginListing and nextItem loop into a sorted list, with a slash after each
 * folder, so the order in which the system returns names does not matter. Refusals that depend on
 * permissions go through asOrdinaryUser, because root is not held back by file modes. That helper
 * may fork, so a check passed to it works on a copy of the browser and hands back only whether it
 * held.
 */
#include "lib2/ui/DirBrowser.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/File.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> listing(ui::DirBrowser& b)
{
  std::vector<std::string> out;
  b.beginListing();
  plat::String name;
  bool dir = false;
  while (b.nextItem(&name, &dir)) out.push_back(std::string(name.get()) + (dir ? "/" : ""));
  std::sort(out.begin(), out.end());
  return out;
}

// The temporary stream is closed at the end of the statement, so the file is complete when the
// function returns.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// Runs check as an ordinary user (nobody, when the test runs as root, since
// root may write everywhere); whether it held.
bool asOrdinaryUser(const std::function<bool()>& check)
{
  if (geteuid() != 0) return check();
  pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once the user id is dropped, the process no longer has the right to
    // change its group. Status 2 counts as a check that did not hold.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
    // would otherwise run twice. A failure recorded by gtest in here would be lost, so the check
    // has to return its verdict.
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(DirBrowser, HiddenNamesOnlyOnRequestDotDotAlways)
{
  zortest::ScratchDir tmp;
  std::string d = tmp.path() + "/hidden";
  mkdir(d.c_str(), 0700);
  touch(d + "/.secret");
  mkdir((d + "/.cache").c_str(), 0700);
  ui::DirBrowser b;
  b.setDirectory(d.c_str());
  // By default neither hidden name shows, yet the parent entry does, although it begins with a dot
  // too.
  EXPECT_EQ(listing(b), (std::vector<std::string>{"../"}));
  b.setFlags(ui::DirBrowser::ListFiles | ui::DirBrowser::ShowHidden);
  EXPECT_EQ(listing(b), (std::vector<std::string>{"../", ".cache/", ".secret"}));

  ui::DirBrowser root;
  root.setDirectory("/");
  std::vector<std::string> top = listing(root);
  EXPECT_NE(std::find(top.begin(), top.end(), "../"), top.end());
  EXPECT_EQ(std::find(top.begin(), top.end(), "./"), top.end());
}

TEST(DirBrowser, WritableModeListsFoldersAndJudgesPaths)
{
  zortest::ScratchDir tmp;
  std::string base = tmp.path();
  mkdir((base + "/sub").c_str(), 0700);
  touch(base + "/file");
  // The umask may have narrowed the mode on creation, and an ordinary user must be able to create
  // entries here.
  chmod(base.c_str(), 0777);
  std::string ro = base + "/readonly";
  mkdir(ro.c_str(), 0555);
  if (geteuid() != 0) chmod(ro.c_str(), 0500);
  ui::DirBrowser b;
  b.setFlags(ui::DirBrowser::RequireWritable);
  b.setDirectory(base.c_str());
  // The plain file is left out, but the read-only folder is still listed: writability is judged
  // when a path is chosen, not while listing.
  EXPECT_EQ(listing(b), (std::vector<std::string>{"../", "readonly/", "sub/"}));

  auto acceptable = [&](std::vector<std::string> paths) {
    std::vector<plat::String> v;
    for (const std::string& p : paths) v.emplace_back(p.c_str());
    return b.isAcceptable(v);
  };
  EXPECT_TRUE(acceptable({}));
  EXPECT_TRUE(acceptable({base + "/sub"}));
  // Nothing of this path exists below base, so base, the nearest folder that does, decides.
  EXPECT_TRUE(acceptable({base + "/not/yet/there"}));
  EXPECT_TRUE(asOrdinaryUser([&] {
    // One path that cannot be written is enough to refuse the whole selection.
    return !acceptable({ro}) && !acceptable({ro + "/new"}) && !acceptable({base + "/sub", ro}) &&
           acceptable({base + "/new/deeper"});
  }));
  EXPECT_FALSE(ui::isWritablePath(""));
  // A plain file stands where a folder would be needed, so this path could never be made.
  EXPECT_FALSE(ui::isWritablePath((base + "/file/below").c_str()));
  // Without RequireWritable the same read-only folder is accepted.
  b.setFlags(ui::DirBrowser::ListFiles);
  EXPECT_TRUE(acceptable({ro}));
  chmod(ro.c_str(), 0700);
}

TEST(DirBrowser, DirectoriesAreStoredResolvedWhenTheyResolve)
{
  zortest::ScratchDir tmp;
  // The scratch path may itself lead through a link, and the browser stores the resolved form, so
  // the expected values must start from that too.
  std::string real = plat::realPath(tmp.path().c_str()).get();
  mkdir((real + "/target").c_str(), 0700);
  ASSERT_EQ(symlink((real + "/target").c_str(), (real + "/link").c_str()), 0);
  ui::DirBrowser b;
  EXPECT_EQ(b.getDirectory(), nullptr);
  b.setDirectory((real + "/link").c_str());
  EXPECT_EQ(std::string(b.getDirectory()), real + "/target");
  std::string missing = real + "/missing/./x";
  b.setDirectory(missing.c_str());
  // A path that cannot be resolved is kept just as given, with its "./" part.
  EXPECT_EQ(std::string(b.getDirectory()), missing);
  // Neither a missing folder nor one that may not be read looks empty: the
  // reason names the folder.
  try {
    b.beginListing();
    ADD_FAILURE() << "listed " << missing;
  } catch (plat::SystemException& e) {
    EXPECT_EQ("Cannot list the folder " + missing + ": No such file or directory (2)", e.str());
  }

  // Others must be able to pass through the parent; otherwise the refusal below could come from
  // there and not from the folder's own mode.
  chmod(real.c_str(), 0755);
  std::string locked = real + "/locked";
  mkdir(locked.c_str(), 0000);
  b.setDirectory(locked.c_str());
  EXPECT_TRUE(asOrdinaryUser([&] {
    try {
      b.beginListing();
      return false;
    } catch (plat::SystemException& e) {
      return std::string(e.str()) == "Cannot list the folder " + locked + ": Permission denied (13)";
    }
  }));
  // Gives the owner access again, since a folder of mode 0000 can be opened by root alone.
  chmod(locked.c_str(), 0700);
}

TEST(DirBrowser, PathsJoinWithOneSlash)
{
  EXPECT_STREQ(ui::joinPath("/home", "user"), "/home/user");
  EXPECT_STREQ(ui::joinPath("/home/", "user"), "/home/user");
  EXPECT_STREQ(ui::joinPath("", "user"), "/user");
  // An absolute second part replaces the first.
  EXPECT_STREQ(ui::joinPath("/home", "/abs"), "/abs");
}

// Where a folder chooser starts: the folder, else the nearest above it;
// and whether files can be made in a folder, now or once it is made.
TEST(DirBrowser, TheNearestFolderAndWhetherFilesCanBeMadeInOne)
{
  zortest::ScratchDir tmp;
  std::string base = plat::realPath(tmp.path().c_str()).get();
  chmod(base.c_str(), 0755);
  mkdir((base + "/sub").c_str(), 0777);
  chmod((base + "/sub").c_str(), 0777);
  touch(base + "/file");
  std::string ro = base + "/readonly";
  mkdir(ro.c_str(), 0555);
  const char* home = getenv("HOME");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  std::string savedHome = home ? home : "";
  setenv("HOME", (base + "/sub").c_str(), 1);

  // error -1: not asked.
  struct Case { std::string path, nearest; int error; };
  const Case cases[] = {
    {base + "/sub", base + "/sub", 0},
    {base + "/sub/", base + "/sub", 0},
    {base + "/missing/deeper/", base, 0},
    {base + "/file", base, ENOTDIR},
    {base + "/file/below", base, ENOTDIR},
    {"/", "/", -1},
    {"relative/name", base + "/sub", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.nearest, std::string(ui::nearestFolder(c.path.c_str()))) << c.path;
    if (c.error >= 0) {
      EXPECT_EQ(c.error, ui::folderWriteError(c.path.c_str())) << c.path;
    }
  }
  EXPECT_EQ(base + "/sub", std::string(ui::nearestFolder(nullptr)));
  EXPECT_EQ(ENOENT, ui::folderWriteError(""));
  EXPECT_TRUE(asOrdinaryUser([&] {
    return ui::folderWriteError(ro.c_str()) == EACCES && ui::folderWriteError((ro + "/new").c_str()) == EACCES &&
           ui::folderWriteError((base + "/new").c_str()) == EACCES &&
           ui::folderWriteError((base + "/sub/new").c_str()) == 0;
  }));
  setenv("HOME", savedHome.c_str(), 1);
  chmod(ro.c_str(), 0700);
}
