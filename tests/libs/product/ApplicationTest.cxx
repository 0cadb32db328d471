/*
 * Runs application start-up in forked children and checks the folders, settings, product texts and
 * errors it leaves behind. Start-up changes process-wide state, so each test does it in a child of
 * its own and the parent's configuration stays as it was. A body returns 0 or the number of its
 * failed check, which reaches the parent as the exit status; the parent then looks at the folders
 * on disk.
 */
#include "libs/product/Application.h"

#include "lib1/loc/unix/LocaleSetter.h"
#include "lib1/os/AppInfo.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib2/http/UserAgent.h"
#include "lib2/qnutil/ProductInfo.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ftw.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

  const uid_t nobody = 65534;

  std::string self() {
    char path[PATH_MAX] = "";
    // readlink adds no terminator: the zeroed buffer and the byte held back supply one, and n
    // gives the length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  }

  // A nonzero return stops the nftw walk, which makes asUserWithHome return -1 without forking.
  int giveToNobody(const char* path, const struct stat*, int, struct FTW*) {
    return chown(path, nobody, nobody) == 0 ? 0 : 1;
  }

  // Runs body in a child process as an ordinary user (start-up resets HOME
  // for root), with HOME in a scratch folder the user owns. The child's
  // exit status is body's result: 0 for success, else the failed check.
  int asUserWithHome(const zortest::ScratchDir& home, const std::function<int()>& body) {
    // Only what is already in the folder changes owner, so tests must create their files before
    // this call.
    if (geteuid() == 0 && nftw(home.path().c_str(), giveToNobody, 16, FTW_PHYS) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      // The group goes first: once setuid has dropped root, setgid would no longer be allowed.
      if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(100);
      setenv("HOME", home.path().c_str(), 1);
      int result = 101;
      try {
        result = body();
      } catch (plat::Exception& e) {
        fprintf(stderr, "%s\n", e.message);
        result = 102;
      }
      // _exit skips the exit handlers and static destructors the child inherited from the test
      // program.
      _exit(result);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -2 means the child did not exit by itself, for example because a signal ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

}

TEST(Application, CreatesThePrivateUserDirectories) {
  zortest::ScratchDir home("productHome");
  std::string program = self();
  // Made with looser permissions on purpose, so that start-up has something to tighten to 0700.
  mkdir(home.at(".zor").c_str(), 0755);
  int result = asUserWithHome(home, [&] {
    product::initApplication(program.c_str(), "zorviewer", "vwr_viewer_app_name_r", nullptr, false,
                             false);
    if (strcmp(os::userConfigDir.get(), home.at(".zor").c_str()) != 0) return 1;
    if (strcmp(os::userPreferenceFile.get(), home.at(".zor/config.d/zorviewer").c_str()) != 0)
      return 2;
    plat::Configuration* global = plat::Configuration::global();
    if (strcmp(global->get("LogDir")->getValueStr().get(), "$HOME/.zor") != 0) return 3;
    if (strcmp(global->get("LogFile")->getValueStr().get(), "zorviewer.log") != 0) return 4;
    if (strcmp(global->get("Log")->getValueStr().get(), "*:stderr:10") != 0) return 5;
    // The two escaped bytes are the registered sign in UTF-8; the space after them ends the second
    // hex escape.
    if (strcmp(os::AppInfo::displayName(), "Zor\xc2\xae Viewer") != 0) return 6;
    if (!strstr(qnutil::productInfo.productLine.str(), "Zor\xc2\xae Viewer 1.0.0 (r1) x64")) return 7;
    if (!strstr(qnutil::productInfo.bannerSource.str(), "For third party acknowledgements see:"))
      return 8;
    if (!strstr(qnutil::productInfo.ackAddress.get(), "/1.0/")) return 9;
    // The HTTP proxy learns the version from the User-Agent of CONNECT.
    if (strncmp(http::userAgent().get(), "zorviewer/1.0.0 (", 17) != 0) return 10;
    return 0;
  });
  ASSERT_EQ(0, result);
  // An existing folder with looser permissions is made private too.
  EXPECT_EQ(0700, zortest::ScratchDir::modeOf(home.at(".zor")));
  EXPECT_EQ(0700, zortest::ScratchDir::modeOf(home.at(".zor/config.d")));
}

TEST(Application, MissingExecutableStopsStartUp) {
  zortest::ScratchDir home("productHome");
  int result = asUserWithHome(home, [] {
    try {
      product::initApplication("/nonexistent/zorviewer-missing", nullptr, "vwr_viewer_app_name_r",
                               nullptr, false, false);
    } catch (plat::Exception& e) {
      // 1 means another message was thrown, 2 below that nothing was.
      return strcmp(e.message, "Error: could not find program executable") == 0 ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(0, result);
  // The executable is checked before any folder is made, so .zor must not exist.
  EXPECT_EQ(-1, zortest::ScratchDir::modeOf(home.at(".zor")));
}

TEST(Application, ProductTextsFollowTheLocale) {
  zortest::ScratchDir home("productHome");
  std::string program = self();
  int result = asUserWithHome(home, [&] {
    // With no name given, the application is called after the executable, so renaming the test
    // program breaks check 1.
    product::initApplication(program.c_str(), nullptr, "vwr_viewer_app_name_r", "*:stderr:0",
                             false, false);
    if (strcmp(os::AppInfo::app(), "tests_libs_product") != 0) return 1;
    if (strcmp(plat::Configuration::global()->get("Log")->getValueStr().get(), "*:stderr:0") != 0)
      return 2;
    // The locale changes after start-up, yet the banner comes out in German: its text is resolved
    // when read, not stored at start-up.
    plat::Configuration::global()->set("Locale", "de_DE", 50);
    if (!strstr(qnutil::productInfo.bannerSource.str(), "Danksagungen von Dritten finden Sie unter:"))
      return 3;
    return 0;
  });
  EXPECT_EQ(0, result);
}

TEST(Application, ConfigurationFilesAreLoaded) {
  zortest::ScratchDir home("productHome");
  std::string program = self();
  mkdir(home.at(".zor").c_str(), 0700);
  mkdir(home.at(".zor/config.d").c_str(), 0700);
  home.write(".zor/config.d/zorviewer", "LogFile=from-preferences.log\n");
  int result = asUserWithHome(home, [&] {
    // The last argument is true in this test alone and makes start-up load the files; without it
    // LogFile would stay zorviewer.log, as the first test shows.
    product::initApplication(program.c_str(), "zorviewer", "vwr_viewer_app_name_r", nullptr, false,
                             true);
    plat::String value = plat::Configuration::global()->get("LogFile")->getValueStr();
    return strcmp(value.get(), "from-preferences.log") == 0 ? 0 : 1;
  });
  EXPECT_EQ(0, result);
}
