/*
 * Checks how sessions obtain the client's RSA private key from the file named by a global
 * parameter. A key that exists is handed over at once; a missing one is generated while timers
 * run, and the sessions waiting for it show a status text. Each test asks the feature for a
 * session's getter, passes it a catcher for the result and compares the key and the recorded
 * status texts.
 */
#include "libs/cmisc/CFeatureRsaKeyGax.h"

#include "lib1/plat/Configuration.h"
#include "lib1/plat/Timer.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"
#include "tests/lib2/crypto/RsaTestUtil.h"
#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/RsaTestKeys.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

  // Records the status texts in order. A null text is stored as "<connecting>", which makes the
  // end of a wait visible in the list.
  struct StatusLine : vwr::NewConnDlg {
    void setStatusText(const char* text) override { texts.push_back(text ? text : "<connecting>"); }
    std::vector<std::string> texts;
  };

  // A session registered with the shared manager for as long as this object lives, with its status
  // texts recorded.
  struct Viewer {
    explicit Viewer(vwr::CFeatureMgr& mgr, vwrtest::Journal& journal)
      : owner(&journal), session(&owner, nullptr, nullptr), mgr(mgr) {
      session.newConnDlg = &status;
      mgr.addSession(&session, true);
    }
    ~Viewer() {
      mgr.addSession(&session, false);
      // status is destroyed before session, so the session must stop pointing at it first.
      session.newConnDlg = &session.defaultNewConnDlg;
    }
    // Declared before session, whose constructor takes its address.
    vwrtest::TestOwner owner;
    vwr::CSession session;
    vwr::CFeatureMgr& mgr;
    StatusLine status;
  };

  class RsaKeyGax : public ::testing::Test {
  protected:
    RsaKeyGax() : feature(new cmisc::CFeatureRsaKeyGax(&mgr)) { mgr.enableAll(true); }
    // The parameter is global and would otherwise carry this test's path into the next one.
    ~RsaKeyGax() override { plat::Configuration::global()->get("RsaPrivateKeyFile")->resetToDefault(); }
    void useFile(const std::string& path) {
      plat::Configuration::global()->get("RsaPrivateKeyFile")->setParam(path.c_str(), 50);
    }

    zortest::ScratchDir dir;
    plat::TimerManager timers;
    vwrtest::Journal journal;
    vwr::CFeatureMgr mgr;
    cmisc::CFeatureRsaKeyGax* feature;
  };

  TEST_F(RsaKeyGax, AnExistingKeyIsDeliveredInsideTheRequest) {
    dir.write("key", zortest::rsaTestKey2048, 0600);
    useFile(dir.at("key"));
    Viewer a(mgr, journal);
    rsatest::KeyCatcher cb;
    feature->getKeyGetter(&a.session)->getKey(&cb, true);
    // No timer has run yet, so the callback came from within getKey itself.
    EXPECT_EQ(1, cb.calls);
    // The file holds the key as hex text; the catcher receives the decoded bytes.
    EXPECT_EQ(rsatest::fromHex(zortest::rsaTestKey2048), cb.form);
    EXPECT_TRUE(a.status.texts.empty());
  }

  TEST_F(RsaKeyGax, OnlyWaitingSessionsSayAKeyIsBeingGenerated) {
    rsatest::ModulusBits bits(1024);
    // Neither the directory nor the file exists yet, so a key has to be generated.
    useFile(dir.at("rsaKeys/key"));
    Viewer a(mgr, journal), b(mgr, journal), c(mgr, journal);
    // There is no catcher for b: it never asks for a key, so its status must stay untouched.
    rsatest::KeyCatcher gotA, gotC;
    feature->getKeyGetter(&a.session)->getKey(&gotA, true);
    EXPECT_EQ(std::vector<std::string>{"Generating a secure key..."}, a.status.texts);
    EXPECT_TRUE(b.status.texts.empty());
    // A session that asks while the key is made waits with the same words.
    feature->getKeyGetter(&c.session)->getKey(&gotC, true);
    EXPECT_EQ(std::vector<std::string>{"Generating a secure key..."}, c.status.texts);
    // Waits for both catchers, since delivery happens only as the timers run.
    rsatest::runTimers(timers, [&] { return gotA.calls && gotC.calls; });
    EXPECT_EQ((std::vector<std::string>{"Generating a secure key...", "<connecting>"}), a.status.texts);
    EXPECT_EQ((std::vector<std::string>{"Generating a secure key...", "<connecting>"}), c.status.texts);
    EXPECT_TRUE(b.status.texts.empty());
    // One generation serves both requests; two would have given different keys.
    EXPECT_EQ(gotA.form, gotC.form);
    EXPECT_NE("<missing>", zortest::ScratchDir::read(dir.at("rsaKeys/key")));
  }

  TEST_F(RsaKeyGax, AChangedFileServesSessionsAskedAfterwards) {
    dir.write("one", zortest::rsaTestKey2048, 0600);
    dir.write("two", zortest::rsaTestKey1024, 0600);
    useFile(dir.at("one"));
    Viewer a(mgr, journal);
    // Obtained while the parameter still names "one", so this getter keeps serving that key after
    // the change. A getter asked for later reads "two".
    crypto::RsaPrivateKeyGetter* getter = feature->getKeyGetter(&a.session);
    useFile(dir.at("two"));
    rsatest::KeyCatcher before;
    getter->getKey(&before, true);
    EXPECT_EQ(rsatest::fromHex(zortest::rsaTestKey2048), before.form);
    rsatest::KeyCatcher after;
    feature->getKeyGetter(&a.session)->getKey(&after, true);
    EXPECT_EQ(rsatest::fromHex(zortest::rsaTestKey1024), after.form);
  }

}
