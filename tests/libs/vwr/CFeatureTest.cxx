/*
 * Drives the feature manager with three features and two sessions and checks that each enabled
 * feature has one module in each added session. Modules are appended to a session in the order
 * they are made, and closing or removal goes through them from the newest to the oldest. The
 * journal shared by owner, features and modules records the calls, so most checks compare its
 * lines after clearing it.
 */
#include "libs/vwr/CFeature.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CModule.h"
#include "libs/vwr/CSession.h"

#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using vwrtest::Journal;
using vwrtest::TestFeature;
using vwrtest::TestModule;
using vwrtest::TestOwner;

namespace {

  // The cast relies on each module in these sessions coming from a TestFeature.
  std::vector<std::string> moduleNames(const vwr::CSession& s) {
    std::vector<std::string> names;
    for (vwr::CModule* m : s.modules) names.push_back(static_cast<TestModule*>(m)->name);
    return names;
  }

  // Features a, b, c and two sessions added to the manager.
  struct Fixture : public ::testing::Test {
    // The features get the addresses of mgr and journal, so both must be declared before them. All
    // three are enabled before the sessions come, so each session starts with the modules A, B, C.
    Fixture()
      : a(new TestFeature("A", &mgr, &journal)), b(new TestFeature("B", &mgr, &journal)),
        c(new TestFeature("C", &mgr, &journal)), owner(&journal), one(&owner, nullptr, nullptr),
        two(&owner, nullptr, nullptr) {
      mgr.enableAll(true);
      mgr.addSession(&one, true);
      mgr.addSession(&two, true);
    }
    // The sessions are destroyed before mgr, being declared after it. They are taken out here so
    // that mgr is not left with pointers to dead sessions.
    ~Fixture() override {
      mgr.addSession(&two, false);
      mgr.addSession(&one, false);
    }
    io::FdSelectManager dispatcher;
    Journal journal;
    vwr::CFeatureMgr mgr;
    TestFeature* a;
    TestFeature* b;
    TestFeature* c;
    TestOwner owner;
    vwr::CSession one, two;
  };

  using FeatureFramework = Fixture;

}

TEST_F(FeatureFramework, EnablingAndDisablingFollowsEverySession) {
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), moduleNames(one));
  EXPECT_EQ(2u, b->modules.size());
  {
    zortest::LogCapture log("Feature", true);
    // Enabling a feature that is already enabled changes nothing and logs nothing.
    b->setEnabled(true);
    EXPECT_TRUE(log.lines().empty());
    mgr.enable("B", false);
    EXPECT_EQ(1, log.count("100 Disable B"));
  }
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), moduleNames(one));
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), moduleNames(two));
  EXPECT_TRUE(b->modules.empty());
  mgr.enable("B", true);
  // The module is a new one at the end of the list, so B does not get its old place between A and
  // C back.
  EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), moduleNames(one));
  EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), moduleNames(two));
  EXPECT_EQ(&two, b->modules.front()->session);
}

TEST_F(FeatureFramework, UnknownAndMiscasedNames) {
  zortest::LogCapture log("FeatureMgr", true);
  mgr.enable("b", false);
  EXPECT_EQ(1, log.count("0 Cannot enable unknown feature: b"));
  EXPECT_EQ(nullptr, mgr.find("b"));
  EXPECT_EQ(b, mgr.find("B"));
  EXPECT_TRUE(b->isEnabled());
}

TEST_F(FeatureFramework, CloseRoundAsksTheNewestModuleFirstAndResumes) {
  // B refuses, so the round stops there and A is not asked.
  static_cast<TestModule*>(one.modules[1])->allowClose = false;
  journal.lines.clear();
  one.close(true);
  EXPECT_EQ((std::vector<std::string>{"C mayClose", "B mayClose"}), journal.lines);
  static_cast<TestModule*>(one.modules[1])->allowClose = true;
  journal.lines.clear();
  // Passing false resumes the round instead of restarting it: B, which held it, is skipped, and
  // only then does A get its turn.
  one.close(false);
  EXPECT_EQ((std::vector<std::string>{"C mayClose", "A mayClose", "sessionClosing"}),
            journal.lines);
  EXPECT_TRUE(vwrtest::pumpUntil(dispatcher, [&] { return journal.has("sessionEnded"); }));
}

TEST_F(FeatureFramework, RemovedModuleGivesBackItsServiceAndFilter) {
  struct Alert : vwr::CloseAlert {
    void alert(Callback*) override {}
  } alert;
  rfb::InputFilter filter;
  TestModule* mb = static_cast<TestModule*>(one.modules[1]);
  TestModule* mc = static_cast<TestModule*>(one.modules[2]);
  rfb::InputFilter later;
  // The chain grows from base to filter to later. Removing B must join base to later and leave the
  // tail alone; removing C must also move the tail back to base. Both removals happen before the
  // filters on the stack go out of scope.
  rfb::InputFilter* base = one.filterTail;
  mb->useCloseAlert(&alert);
  mb->addInputFilter(&filter);
  mc->addInputFilter(&later);
  EXPECT_EQ(&alert, one.closeAlert);
  EXPECT_EQ(&filter, base->next);
  EXPECT_EQ(&later, filter.next);
  EXPECT_EQ(&later, one.filterTail);

  b->setEnabled(false);
  EXPECT_EQ(&one.defaultCloseAlert, one.closeAlert);
  EXPECT_EQ(&later, base->next);
  EXPECT_EQ(&later, one.filterTail);
  c->setEnabled(false);
  EXPECT_EQ(nullptr, base->next);
  EXPECT_EQ(base, one.filterTail);
}

TEST_F(FeatureFramework, FailingModuleRollsTheSessionBack) {
  // Modules A and B are already made when C throws, so they are deleted again in reverse order.
  // The manager must not list three, which is a local and dies with the test.
  c->failing = true;
  vwr::CSession three(&owner, nullptr, nullptr);
  journal.lines.clear();
  EXPECT_THROW(mgr.addSession(&three, true), plat::Exception);
  EXPECT_EQ((std::vector<std::string>{"B deleted", "A deleted"}), journal.lines);
  EXPECT_TRUE(three.modules.empty());
  EXPECT_EQ(2u, mgr.sessions.size());
}

TEST_F(FeatureFramework, RemovingASessionDeletesNewestFeatureFirst) {
  journal.lines.clear();
  mgr.addSession(&two, false);
  EXPECT_EQ((std::vector<std::string>{"C deleted", "B deleted", "A deleted"}), journal.lines);
  EXPECT_EQ(1u, a->modules.size());
  // Put back because the fixture's destructor removes it again.
  mgr.addSession(&two, true);
}
