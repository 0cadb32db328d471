/*
 * Checks how the PasswordFile option fills the session's stored password, from a file or from
 * standard input, and that no copy stays in memory. The fixture registers the feature's parameters
 * with the session's options and enables the features. Adding the session to the manager then
 * reads the file named at that moment, and changing the option while the session is added reads
 * again.
 */
#include "libs/cmisc/CModulePasswdFile.h"

#include "libs/cmisc/CFeaturePasswdFile.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"
#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SecretBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

  class PasswdFile : public ::testing::Test {
  protected:
    PasswdFile() : owner(&journal), session(&owner, nullptr, nullptr) {
      // The feature has to exist before registerParameters, which makes PasswordFile known to the
      // options that start() sets.
      new cmisc::CFeaturePasswdFile(&mgr);
      mgr.registerParameters(session.options);
      mgr.enableAll(true);
    }
    // Takes the session out while it and the manager both still exist. Some tests have done so
    // already, so a second removal has to be harmless.
    ~PasswdFile() override { mgr.addSession(&session, false); }
    void start(const std::string& file) {
      session.options.setOption("PasswordFile", file.c_str());
      mgr.addSession(&session, true);
    }
    std::string stored() const {
      const plat::MBuf<unsigned char>& p = session.options.password;
      // Built with the length, since a password may contain zero bytes.
      return std::string(reinterpret_cast<const char*>(p.data()), p.length());
    }

    zortest::ScratchDir dir;
    vwrtest::Journal journal;
    vwr::CFeatureMgr mgr;
    vwrtest::TestOwner owner;
    vwr::CSession session;
  };

  TEST_F(PasswdFile, TheFileBytesBecomeTheStoredPassword) {
    // The length 8 is given because the second byte is zero, where a plain C string would end.
    std::string binary("\x01\x00\xff\x10pass", 8);
    struct Case { std::string content; std::string expected; };
    // Only the first 256 bytes of a longer file are kept, so 300 become 256.
    for (const Case& c : {Case{binary, binary}, Case{std::string(300, 'x'), std::string(256, 'x')},
                          Case{"", ""}}) {
      SCOPED_TRACE(c.content.size());
      dir.write("pw", c.content);
      // With an old value in place, the empty file shows that it clears the password instead of
      // leaving it alone.
      session.options.password.assign(reinterpret_cast<const unsigned char*>("old"), 3);
      start(dir.at("pw"));
      EXPECT_EQ(c.expected, stored());
      EXPECT_TRUE(session.options.password.wipe());
      mgr.addSession(&session, false);
      session.options.setOption("PasswordFile", "");
    }
  }

  // The file's bytes pass through no buffer that outlives the read
  // unwiped: once the stored password is dropped they are nowhere.
  TEST_F(PasswdFile, NoCopyOfThePasswordOutlivesTheStoredOne) {
    zortest::SecretBytes secret(64, zortest::SecretBytes::Binary);
    int fd = open(dir.at("pw").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Written straight from the secret's own memory to the descriptor, so that the test makes no
    // further copy for the search to find.
    secret.appendTo(fd);
    close(fd);
    start(dir.at("pw"));
    ASSERT_EQ(64, session.options.password.length());
    EXPECT_EQ(0, memcmp(secret.data(), session.options.password.data(), 64));
    mgr.addSession(&session, false);
    session.options.password.clear();
    EXPECT_FALSE(secret.foundElsewhere());
  }

  TEST_F(PasswdFile, AnotherFileReplacesAnEmptyNameKeeps) {
    dir.write("a", "aaaaaaaa");
    dir.write("b", "bbbbbbbb");
    start(dir.at("a"));
    session.options.setOption("PasswordFile", dir.at("b").c_str());
    EXPECT_EQ("bbbbbbbb", stored());
    session.options.setOption("PasswordFile", "");
    EXPECT_EQ("bbbbbbbb", stored());
    // A file that cannot be opened leaves the password as it was, just as an empty name does.
    session.options.setOption("PasswordFile", dir.at("missing").c_str());
    EXPECT_EQ("bbbbbbbb", stored());
  }

  TEST_F(PasswdFile, ADashReadsStandardInput) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // Descriptor 0 belongs to the whole process, so it is saved here and put back after the read.
    int saved = dup(0);
    ASSERT_EQ(0, dup2(fds[0], 0));
    close(fds[0]);
    ASSERT_EQ(5, write(fds[1], "stdin", 5));
    // Closing the last write end gives the reader an end of file after the five bytes; otherwise
    // it would wait for more.
    close(fds[1]);
    start("-");
    dup2(saved, 0);
    close(saved);
    // The stream's end-of-file flag would outlast the change of descriptor and affect later reads
    // of stdin.
    clearerr(stdin);
    EXPECT_EQ("stdin", stored());
  }

  TEST_F(PasswdFile, DisablingRemovesTheModuleOnce) {
    start("");
    mgr.enable("PasswdFile", false);
    mgr.enable("PasswdFile", true);
    mgr.enable("PasswdFile", true);
    // A module left behind by the disabling, or another added by the repeated enabling, would
    // raise this count above one.
    int count = 0;
    for (vwr::CModule* m : session.modules) count += dynamic_cast<cmisc::CModulePasswdFile*>(m) != nullptr;
    EXPECT_EQ(1, count);
  }

}
