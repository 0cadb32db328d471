#include "libs/cmisc/CModuleNewConnDlgBase.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/IpInfo.h"
#include "lib1/os/AppInfo.h"
#include "lib1/os/ProgramPath.h"
#include "lib1/plat/Configuration.h"
#include "lib2/qnutil/ConfigStoreFile.h"
#include "libs/cmisc/CModuleMru.h"
#include "libs/cmisc/CModuleTcpConnect.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"

#include "tests/libs/cmisc/FeatureSession.h"
#include "tests/libs/cmisc/NewConnWindowStub.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sys/socket.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using zortest::ScratchDir;
using cmisc::test::Labels;
using cmisc::test::StubFeature;
using cmisc::test::StubWindow;

namespace {

  // An entry that matches every search, with a label apart from its name.
  struct AnyEntry : vwr::ServerListEntry {
    AnyEntry(const char* label, const char* name) : vwr::ServerListEntry(label), name(name) {}
    const char* serverName() override { return name.c_str(); }
    bool matches(const char*) override { return true; }
    std::string name;
  };

  struct NewConnModel : public cmisc::test::FeatureSession {
    NewConnModel() {
      new cmisc::CFeatureTcpConnect(&mgr);
      new StubFeature(&mgr);
      featuresMade();
    }
    StubWindow& open(const std::string& recentHosts) {
      dir.write("recent_hosts", recentHosts);
      newSession().start(nullptr, true);
      return *static_cast<StubWindow*>(session->newConnDlg);
    }
    std::string file() const { return recentHosts(); }
  };

}

TEST_F(NewConnModel, RecentHostsAreLoadedAndTheNewestChosen) {
  StubWindow& w = open("pc1:1\nuser@bad\nPC2\n");
  // A name no module accepts has no row.
  EXPECT_EQ(Labels({"Recent", "pc1:1", "PC2"}), w.shown);
  EXPECT_EQ(1, w.selected);
  EXPECT_EQ("pc1:1", w.box);
  EXPECT_STREQ("pc1:1", w.chosenName.get());
  EXPECT_TRUE(w.picked);
  auto* mru = dynamic_cast<cmisc::CModuleMru*>(session->modules.at(1));
  ASSERT_NE(nullptr, mru);
  EXPECT_EQ(session->modules.at(2), &w);

  StubWindow& empty = open("");
  EXPECT_EQ(Labels(), empty.shown);
  EXPECT_EQ(-1, empty.selected);
  EXPECT_TRUE(empty.chosenName.isNull());

  // An unreadable list opens the window empty.
  StubWindow& broken = open(std::string(262145, 'x') + "\n");
  EXPECT_EQ(Labels(), broken.shown);

  // A session whose window never shows has them as well.
  dir.write("recent_hosts", "pc1:1\n");
  newSession().start(nullptr, false);
  StubWindow& hidden = *static_cast<StubWindow*>(session->newConnDlg);
  EXPECT_EQ(Labels({"Recent", "pc1:1"}), hidden.shown);
  EXPECT_STREQ("pc1:1", hidden.chosenName.get());
}

TEST_F(NewConnModel, SearchResults) {
  StubWindow& w = open("alpha\nBeta:1\n");
  vwr::ServerListEntries* group = w.pushEntryGroup(false);
  group->push_back(std::make_shared<AnyEntry>("b1", "n-b1"));
  group->push_back(std::make_shared<AnyEntry>("A2", "n-A2"));
  group->push_back(std::make_shared<AnyEntry>("a1", "n-a1"));
  group->push_back(std::make_shared<AnyEntry>("a1 again", "n-a1"));
  w.refreshList();

  // The typed entry stands in for a missing exact entry.
  w.type("  x ");
  EXPECT_EQ(Labels({"Search", "Connect to \"x\"", "a1", "A2", "b1"}), w.shown);
  EXPECT_TRUE(w.popupShown);
  EXPECT_STREQ("x", w.chosenName.get());

  // The recent entry differing in letter case is the exact entry: second,
  // once, and chosen; the row holding the chosen name is selected.
  w.type("beta:1");
  EXPECT_EQ(Labels({"Search", "Beta:1", "a1", "A2", "b1", "Connect to \"beta:1\""}), w.shown);
  EXPECT_STREQ("Beta:1", w.chosenName.get());
  EXPECT_EQ(1, w.selected);

  // Nothing accepts it: chosen trimmed and lower-cased, and Connect uses it.
  w.type(" User@PC ");
  EXPECT_STREQ("user@pc", w.chosenName.get());
  EXPECT_EQ(Labels({"Search", "a1", "A2", "b1"}), w.shown);
  EXPECT_EQ(-1, w.selected);
}

TEST_F(NewConnModel, BrowseRowsAndTheDropDown) {
  StubWindow& w = open("alpha\n");
  vwr::ServerListEntries* searchOnly = w.pushEntryGroup(true);
  searchOnly->push_back(std::make_shared<AnyEntry>("hidden", "n-hidden"));
  vwr::ServerListEntries* other = w.pushEntryGroup(false);
  other->push_back(std::make_shared<AnyEntry>("other", "n-other"));
  w.refreshList();
  EXPECT_EQ(Labels({"Recent", "alpha", "other"}), w.shown);
  EXPECT_EQ(&w.groups.front()->entries, w.getEntries());

  w.type("hid");
  EXPECT_EQ(Labels({"Search", "Connect to \"hid\"", "hidden", "other"}), w.shown);

  w.dropDownOpened();
  w.type("");
  EXPECT_EQ(Labels({"other", "Recent", "alpha"}), w.shown);
  EXPECT_EQ(1, w.recentStartRow);
}

TEST_F(NewConnModel, DeletingARecentHost) {
  StubWindow& w = open("a:1\nb:1\nc:1\n");
  // Not picked, the header, outside the group: nothing changes.
  w.type("a");
  w.selectRow(1);
  EXPECT_FALSE(w.deleteRecentRow());
  w.type("");
  w.pick(2);
  w.pick(0);
  EXPECT_TRUE(w.deleteRecentRow());
  EXPECT_EQ("a:1\nb:1\nc:1\n", file());

  // Another process recorded a name since the window loaded the file: the
  // row's own host goes, found by name.
  dir.write("recent_hosts", "new:1\na:1\nB:1\nc:1\n");
  w.pick(2);
  EXPECT_EQ("b:1", w.box);
  EXPECT_TRUE(w.deleteRecentRow());
  EXPECT_EQ("new:1\na:1\nc:1\n", file());
  EXPECT_EQ(Labels({"Recent", "a:1", "c:1"}), w.shown);
}

// Up and Down choose rows; Escape over the list puts back the box, the
// name Connect uses and the row as the first step found them, whether the
// box held a recent host or typed text. Typing starts afresh.
TEST_F(NewConnModel, EscapePutsBackTheBoxAsTheFirstStepFoundIt) {
  StubWindow& w = open("a:1\nb:1\n");
  for (const char* typed : {"", "b"}) {
    SCOPED_TRACE(typed);
    if (*typed) w.type(typed);
    std::string box = w.box, chosen = w.chosenName.get();
    int selected = w.selected;
    bool picked = w.picked;
    w.stepping(w.popupShown);
    w.pick(2);
    w.stepping(true);
    w.pick(1);
    w.stepping(true);
    w.pick(2);
    ASSERT_NE(box, w.box);
    w.cancelSteps();
    EXPECT_EQ(box, w.box);
    EXPECT_EQ(chosen, w.chosenName.get());
    EXPECT_EQ(selected, w.selected);
    EXPECT_EQ(picked, w.picked);
  }

  w.stepping(false);
  w.pick(1);
  w.type("c");
  w.cancelSteps();
  EXPECT_EQ("c", w.box);
  EXPECT_STREQ("c", w.chosenName.get());
}

TEST_F(NewConnModel, ConnectRemembersTheEncryption) {
  mkdir(dir.at("config.d").c_str(), 0700);
  os::userPreferenceFile = plat::String(dir.at("config.d/zorviewer").c_str());
  std::unique_ptr<qnutil::ConfigStoreFile> store(new qnutil::ConfigStoreFile);
  StubWindow& w = open("");
  w.type(" 127.0.0.1::1 ");
  w.encryption = 2;
  w.connect();
  EXPECT_STREQ("127.0.0.1::1", session->options.host.get());
  EXPECT_EQ(2, session->options.encryption.getInt());
  EXPECT_EQ(50, session->options.encryption.getPriority());
  EXPECT_NE(std::string::npos,
            ScratchDir::read(dir.at("config.d/zorviewer")).find("Encryption=AlwaysOn"))
      << ScratchDir::read(dir.at("config.d/zorviewer"));
  store.reset();
  os::userPreferenceFile = plat::String();

  // Nothing chosen, or only white space: nothing happens.
  w.chosenName = plat::String();
  w.connect();
  w.type("   ");
  w.chosenName = plat::String("  ");
  session->options.host = plat::String("kept");
  w.connect();
  EXPECT_STREQ("", session->options.host.get());
}

namespace {

  struct RecordingAlert : vwr::CloseAlert {
    void alert(Callback* cb) override {
      text = session->conn->closeReason().message;
      type = session->conn->closeReason().typeName();
      cb->alertDone();
    }
    vwr::CSession* session = nullptr;
    std::string text;
    std::string type;
  };

}

TEST_F(NewConnModel, StopCancelsTheAttempt) {
  // A server that takes the connection and never speaks.
  int fd = io::IpInfo::parseNumeric("127.0.0.1", 0).bindSocket(SOCK_STREAM);
  listen(fd, 1);
  std::string name = "127.0.0.1::" + std::to_string(io::IpInfo(fd, true).port());
  StubWindow& w = open("");
  RecordingAlert alert;
  alert.session = session.get();
  session->closeAlert = &alert;
  w.type(name);
  w.connect();
  EXPECT_TRUE(waitUntil([&] { return file() == name + "\n"; }));
  w.connecting = true;
  w.stop();
  EXPECT_TRUE(waitUntil([&] { return !alert.text.empty(); }));
  EXPECT_FALSE(w.connecting);
  EXPECT_EQ("Cancelled", alert.text);
  EXPECT_EQ("Cancelled", alert.type);
  session->closeAlert = &session->defaultCloseAlert;
  close(fd);
}
