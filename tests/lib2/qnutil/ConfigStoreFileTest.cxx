/*
 * These tests build a program directory, a system directory and a user's directory in a scratch
 * folder and check how the store reads and writes them. The fixture points the process-wide os
 * settings at that folder first, since the store takes its paths from there. Files written with
 * put then pass through loadAll or load into parameters registered with the fixture's own
 * configuration, where priority settles which value stays. Saves go the other way, from a
 * parameter to the user's file.
 */
#include "lib2/qnutil/ConfigStoreFile.h"

#include "lib1/os/AppInfo.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/plat/Exception.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using zortest::ScratchDir;

namespace {

  // The program, the system directory and the user's directory, all in a
  // scratch folder.
  class ConfigStoreFileTest : public ::testing::Test {
  protected:
    // The program is a real executable file because a store that cannot locate it leaves out the
    // files beside it, which would shorten the lists the tests expect. The paths must be set
    // before a test makes its store.
    void SetUp() override {
      os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
      put("prog/zorviewer", "#!/bin/sh\n", 0755);
      os::setProgramPath(dir.at("prog/zorviewer").c_str());
      os::systemConfigDir = plat::String(dir.at("etc/zor").c_str());
      os::userConfigDir = plat::String(dir.at("home/.zor").c_str());
      os::userPreferenceFile = plat::String(dir.at("home/.zor/config.d/zorviewer").c_str());
    }
    // The os settings outlive the fixture, so they are cleared here; otherwise a later test would
    // be pointed at this test's scratch folder.
    void TearDown() override {
      os::setProgramPath(nullptr);
      os::systemConfigDir = nullptr;
      os::userConfigDir = nullptr;
      os::userPreferenceFile = nullptr;
    }

    // Writes a file below the scratch folder, making its directories.
    void put(const std::string& name, const std::string& text, unsigned mode = 0644) {
      // Each slash ends one parent directory: "etc/zor/policy.d/common" makes etc, etc/zor and
      // etc/zor/policy.d in turn. The result of mkdir is ignored, because an earlier put may have
      // made the directory already.
      for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        mkdir(dir.at(name.substr(0, slash)).c_str(), 0700);
      dir.write(name, text, mode);
    }

    std::vector<std::string> files(qnutil::ConfigStoreFile& store, int priority) {
      std::vector<std::string> out;
      // Cuts the scratch path and the slash after it, so that the lists can be compared with
      // relative names.
      for (const plat::String& f : store.files(priority)) out.push_back(f.get() + dir.path().size() + 1);
      return out;
    }

    ScratchDir dir;
    plat::Configuration conf{"Test"};
  };

}

TEST_F(ConfigStoreFileTest, FileSetsInReadingOrder) {
  qnutil::ConfigStoreFile store;
  EXPECT_EQ(&store, qnutil::ConfigStoreFile::instance);
  std::vector<std::string> preferences = {
    "prog/zor/config.d/common", "prog/zor/config.d/common.custom", "prog/zor/config.d/zorviewer",
    "etc/zor/config.d/common", "etc/zor/config.d/common.custom", "etc/zor/config.d/zorviewer",
    "home/.zor/config.d/common", "home/.zor/config.d/zorviewer",
  };
  std::vector<std::string> policy = {
    "prog/zor/policy.d/common", "prog/zor/policy.d/zorviewer",
    "etc/zor/policy.d/common", "etc/zor/policy.d/zorviewer",
  };
  EXPECT_EQ(preferences, files(store, 50));
  EXPECT_EQ(policy, files(store, 0));

  // A program that cannot locate itself reads no files beside it.
  os::setProgramPath(dir.at("prog/missing").c_str());
  qnutil::ConfigStoreFile unlocated;
  // Of the eight preference files three lie beside the program, which leaves five; of the four
  // policy files two do, which leaves two.
  EXPECT_EQ(5u, unlocated.files(50).size());
  EXPECT_EQ(2u, unlocated.files(0).size());
}

TEST_F(ConfigStoreFileTest, NothingPresentSetsNothing) {
  plat::StringParameter p("P", "", "default", false, &conf);
  qnutil::ConfigStoreFile store;
  store.loadAll(true, &conf);
  EXPECT_STREQ("default", p.getValueText());
  EXPECT_EQ(100, p.getPriority());
}

TEST_F(ConfigStoreFileTest, UserBeatsSystemAndPolicyBeatsAll) {
  plat::StringParameter p("P", "", "default", false, &conf);
  plat::StringParameter q("Q", "", "default", false, &conf);
  put("etc/zor/config.d/common", "P=system\nQ=system\n");
  put("home/.zor/config.d/zorviewer", "P=user\nQ=user\n");
  put("etc/zor/policy.d/common", "Q=policy\n");
  qnutil::ConfigStoreFile store;
  store.loadAll(true, &conf);
  // The command line comes after the files at the same priority.
  conf.set("P", "command", 50);
  // Priority 0 outranks 50, so this call cannot displace Q's policy value, while the same call on
  // P replaces the value from the user's file.
  conf.set("Q", "command", 50);
  EXPECT_STREQ("command", p.getValueText());
  EXPECT_STREQ("policy", q.getValueText());
  EXPECT_TRUE(q.isLockedByPolicy());
  EXPECT_FALSE(p.isLockedByPolicy());

  plat::StringParameter r("R", "", "default", false, &conf);
  // This replaces the system file, which now sets R alone. P still has its line in the user's
  // file, and the second load puts that value back.
  put("etc/zor/config.d/common", "R=system\n");
  store.loadAll(false, &conf);
  EXPECT_STREQ("user", p.getValueText());  // the files replaced the command-line value
  EXPECT_STREQ("system", r.getValueText());
}

TEST_F(ConfigStoreFileTest, CustomFilesOnlyFromTheTwoSystemDirectories) {
  const char* places[] = {"prog/zor/config.d", "etc/zor/config.d", "home/.zor/config.d",
                          "prog/zor/policy.d", "etc/zor/policy.d"};
  std::vector<plat::IntParameter*> params;
  for (int i = 0; i < 5; i++) {
    // Every file sets a parameter of its own, C0 to C4, so a value of 1 shows that exactly this
    // file was read.
    std::string name = "C" + std::to_string(i);
    params.push_back(new plat::IntParameter(strdup(name.c_str()), "", 0, false, &conf));
    put(std::string(places[i]) + "/common.custom", name + "=1\n");
  }
  qnutil::ConfigStoreFile store;
  store.loadAll(true, &conf);
  std::vector<int> read;
  for (plat::IntParameter* p : params) read.push_back(p->getInt());
  EXPECT_EQ((std::vector<int>{1, 1, 0, 0, 0}), read);
  for (plat::IntParameter* p : params) {
    // The name is a heap copy made with strdup. It is fetched before the parameter is deleted and
    // freed only afterwards, so the parameter never holds a freed name.
    const char* name = p->getName();
    delete p;
    free(const_cast<char*>(name));
  }
}

TEST_F(ConfigStoreFileTest, BadPolicyFileFailsTheLoad) {
  plat::IntParameter a("A", "", 0, false, &conf);
  put("etc/zor/config.d/zorviewer", "A=1\n");
  // The file holds a backslash and the letter t, not a tab. The letter t is 0x74, the code the
  // message reports, and A=2 stands before the bad line, so it has already replaced the 1 from the
  // preference file.
  put("etc/zor/policy.d/common", "A=2\nB=\\t\n");
  qnutil::ConfigStoreFile store;
  try {
    store.loadAll(true, &conf);
    FAIL();
  } catch (const plat::Exception& e) {
    std::string expected = "Error reading " + dir.at("etc/zor/policy.d/common") + ": bad escape code 0x74";
    EXPECT_EQ(expected, e.str());
  }
  EXPECT_EQ(2, a.getInt());  // lines before the failure stay set
}

TEST_F(ConfigStoreFileTest, UnreadableFileIsAnError) {
  put("etc/zor/config.d/common", "");
  ASSERT_EQ(0, mkdir(dir.at("etc/zor/config.d/zorviewer").c_str(), 0700));  // a directory reads as EISDIR
  qnutil::ConfigStoreFile store;
  try {
    store.load(50, &conf);
    FAIL();
  } catch (const plat::Exception& e) {
    // Only the start of the message is compared, as the rest is the system's own error text.
    EXPECT_EQ(0u, std::string(e.str()).find("Error reading " + dir.at("etc/zor/config.d/zorviewer") + ": "));
  }
}

TEST_F(ConfigStoreFileTest, SavesGoToTheUsersFile) {
  // Another file makes the user's directory exist while zorviewer is still missing from it, so the
  // first save has to create that file.
  put("home/.zor/config.d/other", "");
  std::string file = dir.at("home/.zor/config.d/zorviewer");
  plat::IntParameter a("A", "", 0, false, &conf), b("B", "", 0, false, &conf);
  qnutil::ConfigStoreFile store;

  // Under this mask an ordinary new file could be readable by everyone, so mode 0600 below must
  // come from the store.
  mode_t old = umask(022);
  a.setParam("4", 50);
  store.saveParameter(&a);
  umask(old);
  EXPECT_EQ("A=4\n", ScratchDir::read(file));
  EXPECT_EQ(0600, ScratchDir::modeOf(file));

  plat::Configuration reference("Reference");
  plat::IntParameter refA("A", "", 0, false, &reference), refB("B", "", 0, false, &reference);
  b.setParam("7", 50);
  // A is 4 and B is 7 where the reference has 0 for both, so both belong in the file; A keeps its
  // single line.
  store.saveChanged(&conf, &reference);
  EXPECT_EQ("A=4\nB=7\n", ScratchDir::read(file));

  store.removeParameter(&a);
  EXPECT_EQ("B=7\n", ScratchDir::read(file));
  EXPECT_EQ("<missing>", ScratchDir::read(dir.at("etc/zor/config.d/zorviewer")));
}
