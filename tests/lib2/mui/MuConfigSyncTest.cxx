/*
 * Ties check boxes, choices and edits to configuration parameters and checks both directions.
 * refresh loads values, locks and enabled states into the controls; controlChanged writes the
 * parameters of one control, and storeAll those of all controls. A fake click changes only the
 * widget, so each test calls controlChanged itself afterwards, as no dialog is there to do it.
 * Group boxes combine several parameters in one box and follow rules given for each member.
 */
#include "lib2/mui/MuConfigSync.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  // A configuration of its own, with a child that lookups fall through to.
  class MuConfigSyncTest : public fake::Test {
  protected:
    MuConfigSyncTest() { conf.addChild(&child, true); }
    // Unlinks the child in the destructor body, while both still exist; as the later member it is
    // destroyed before conf.
    ~MuConfigSyncTest() override { conf.addChild(&child, false); }

    fake::Check* check(const char* name) {
      return static_cast<fake::Check*>(MuCheck::create(t.panel, name, name));
    }
    std::string value(const char* name) { return conf.get(name)->getValueStr().get(); }
    int priority(const char* name) { return conf.get(name)->getPriority(); }

    plat::Configuration conf{"Test"};
    plat::Configuration child{"Child"};
    plat::BoolParameter flag{"Flag", "a flag", false, false, &conf};
    // Lives in the child configuration, so each test that uses it also checks that lookups fall
    // through.
    plat::BoolParameter other{"Other", "another", true, false, &child};
    plat::IntParameter interval{"Interval", "an interval", 0, false, &conf};
    plat::StringParameter key{"Key", "a key", "", false, &conf};
    plat::BoolParameter serverCut{"ServerCut", "from the server", true, false, &conf};
    plat::BoolParameter clientCut{"ClientCut", "to the server", true, false, &conf};
    fake::Tree t;
    // Declared after the tree and so destroyed before it, while the controls it refers to still
    // exist.
    MuConfigSync sync;
  };

  TEST_F(MuConfigSyncTest, PolicyLocksOnRefreshOnlyAndWritesArePreferences) {
    fake::Check* box = check("box");
    sync.addSync(new MuSyncCheck(box, "flag", "1", "0"));  // any case finds the parameter
    flag.setParam("1", plat::PolicyPriority);
    sync.refresh(&conf);
    EXPECT_TRUE(box->checked);
    EXPECT_TRUE(box->isLocked());
    flag.unset(plat::PolicyPriority);
    // Keeps the value at 1 without the policy, so the click turns the ticked box off and "0" is
    // written.
    flag.setParam("1", plat::PreferencePriority);
    box->click();
    sync.controlChanged(&conf, box);
    EXPECT_EQ("0", value("Flag"));
    EXPECT_EQ(50, priority("Flag"));
    EXPECT_TRUE(box->isLocked());  // not before the next refresh
    sync.refresh(&conf);
    EXPECT_FALSE(box->isLocked());
    EXPECT_FALSE(box->checked);
  }

  TEST_F(MuConfigSyncTest, AnUnknownValueIsIndeterminateAndWrittenBackUnchanged) {
    fake::Check* box = check("box");
    sync.addSync(new MuSyncCheck(box, "Interval", "200", "0"));
    // 100 is neither the 200 of a ticked box nor the 0 of an empty one, so the box can show
    // neither state.
    interval.setParam("100", plat::DefaultPriority);
    sync.refresh(&conf);
    EXPECT_TRUE(box->indeterminate);
    sync.storeAll(&conf);
    EXPECT_EQ("100", value("Interval"));
    // An indeterminate fake box counts as unticked, so the click ticks it and 200 is written.
    box->click();
    sync.controlChanged(&conf, box);
    EXPECT_EQ("200", value("Interval"));
  }

  TEST_F(MuConfigSyncTest, OneLockedSyncLocksItsControlAndEnablersAnd) {
    fake::Check* box = check("box");
    fake::Check* dependant = check("dependant");
    sync.addSync(new MuSyncCheck(box, "Other", "1", "0"));
    // A second parameter on the same box. Other is locked by policy and Flag is not, yet the box
    // as a whole is locked.
    sync.addSync(new MuSyncCheck(box, "Flag", "1", "0"));
    // Both enablers must agree, and their names match the parameters in any case.
    sync.addEnabler(dependant, new MuEnablerBool("FLAG", false));
    sync.addEnabler(dependant, new MuEnablerBool("other", false));
    other.setParam("1", plat::PolicyPriority);
    sync.refresh(&conf);
    EXPECT_TRUE(box->isLocked());
    EXPECT_FALSE(fake::peer(dependant)->enabled);  // Flag is off
    // The refresh left the box showing Flag's 0 rather than Other's 1, which is why this click
    // ticks it.
    box->click();  // writes Flag on; Other stays by policy
    sync.controlChanged(&conf, box);
    EXPECT_TRUE(fake::peer(dependant)->enabled);
    fake::Check* free = check("free");
    fake::peer(free)->enabled = false;
    sync.refresh(&conf);
    EXPECT_FALSE(fake::peer(free)->enabled);  // no enabler: this layer leaves it alone
  }

  TEST_F(MuConfigSyncTest, EnablersSayWhatTheirParameterAllows) {
    EXPECT_FALSE(MuEnablerBool("Flag", false).isEnabledIn(&conf));
    // The second argument inverts the test: a parameter that is off now enables.
    EXPECT_TRUE(MuEnablerBool("Flag", true).isEnabledIn(&conf));
    // Allows the control as long as the value does not come from a policy.
    EXPECT_TRUE(MuEnablerPolicy("Key").isEnabledIn(&conf));
    key.setParam("x", plat::PolicyPriority);
    EXPECT_FALSE(MuEnablerPolicy("Key").isEnabledIn(&conf));
    // The last argument is the answer for values missing from the map.
    MuEnablerMapped mapped("Key", {{"x", false}, {"y", true}}, true);
    EXPECT_FALSE(mapped.isEnabledIn(&conf));
    key.unset(plat::PolicyPriority);
    EXPECT_TRUE(mapped.isEnabledIn(&conf));  // "" is not in the map
  }

  TEST_F(MuConfigSyncTest, MappedChoicesSelectNothingAndStoreNothingWithoutAMapping) {
    MuChoice* choice = MuChoice::create(t.panel, "choice", "Choice:");
    for (int id = 0; id < 3; id++) choice->setItem(id, id == 0 ? "none" : id == 1 ? "F1" : "F2");
    auto* mapped = new MuSyncChoiceMapped(choice, "Key", {{0, ""}, {1, "F1"}});
    mapped->setMapping(2, "F2");
    sync.addSync(mapped);
    key.setParam("F2", plat::PreferencePriority);
    sync.refresh(&conf);
    EXPECT_EQ(2, choice->getSelected());
    key.setParam("F13", plat::PreferencePriority);
    sync.refresh(&conf);
    // F13 has no mapping, so nothing is selected, and storing then leaves the parameter alone
    // instead of overwriting a value the choice cannot show.
    EXPECT_EQ(-1, choice->getSelected());
    sync.storeAll(&conf);
    EXPECT_EQ("F13", value("Key"));
    choice->setSelected(0);
    sync.storeAll(&conf);
    EXPECT_EQ("", value("Key"));

    MuChoice* plain = MuChoice::create(t.panel, "plain", "Plain:");
    plain->setItem(0, "zero");
    plain->setItem(7, "seven");
    // Without a mapping the item id is itself the number: 7 selects the item with id 7, not the
    // eighth one.
    sync.addSync(new MuSyncChoice(plain, "Interval"));
    interval.setInt(7, plat::PreferencePriority);
    sync.refresh(&conf);
    EXPECT_EQ(7, plain->getSelected());
    plain->setSelected(0);
    sync.controlChanged(&conf, plain);
    EXPECT_EQ(0, interval.getInt());
  }

  TEST_F(MuConfigSyncTest, EditsShowAndWriteTheText) {
    MuEdit* edit = MuEdit::create(t.panel, "edit", "Edit:");
    sync.addSync(new MuSyncEdit(edit, "Interval"));
    interval.setInt(42, plat::PreferencePriority);
    sync.refresh(&conf);
    EXPECT_STREQ("42", edit->getText());
    edit->setText("x");  // refused by the parameter: nothing changes
    sync.controlChanged(&conf, edit);
    EXPECT_EQ(42, interval.getInt());
    edit->setText("9");
    sync.controlChanged(&conf, edit);
    EXPECT_EQ(9, interval.getInt());
  }

  // One row of the table below: the values of the two parameters, the four rules given to each
  // member, and the state the box should show.
  struct GroupCase {
    bool serverOn, clientOn;
    bool checkSetsOn, uncheckSetsOff, offForcesUnchecked, onForcesChecked;
    int shown;  // 0 unchecked, 1 checked, 2 indeterminate
  };

  TEST_F(MuConfigSyncTest, GroupBoxesFollowTheirRules) {
    // With the two set rules, equal values show as ticked or unticked and mixed ones as
    // indeterminate; without any rule even two values that are on stay indeterminate. A forcing
    // rule needs just one member: in row five ServerCut is on and ticks the box although ClientCut
    // is off. In the last row both forcing rules apply, and the one for on wins.
    const GroupCase cases[] = {
      {true, true, true, true, false, false, 1},    // B alone
      {false, false, true, true, false, false, 0},  // A alone
      {true, false, true, true, false, false, 2},   // A and B
      {true, true, false, false, false, false, 2},  // neither
      {true, false, false, false, false, true, 1},  // D first
      {true, false, false, false, true, false, 0},  // E
      {true, false, false, false, true, true, 1},   // D before E
    };
    for (const GroupCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.serverOn << c.clientOn << c.checkSetsOn << c.uncheckSetsOff
                                      << c.offForcesUnchecked << c.onForcesChecked);
      // A set of its own for each case, so that groups with other rules do not act on the same
      // parameters.
      MuConfigSync set;
      fake::Check* box = check("group");
      auto group = MuSyncCheckMulti::create(box);
      for (const char* name : {"ServerCut", "ClientCut"})
        group->addCheck(group, new MuEnablerBool(name, false), "1", "0", c.checkSetsOn,
                        c.uncheckSetsOff, c.offForcesUnchecked, c.onForcesChecked);
      group->registerWith(&set);
      // Drops the local reference; the set has to keep the group alive for the refresh.
      group.reset();
      serverCut.setInt(c.serverOn, plat::PreferencePriority);
      clientCut.setInt(c.clientOn, plat::PreferencePriority);
      set.refresh(&conf);
      EXPECT_EQ(c.shown, box->indeterminate ? 2 : box->checked ? 1 : 0);
      // The sync goes before its box leaves the panel, and the next case then adds a new box under
      // the same name.
      set.clear();
      t.panel->removeChild(box);
    }
  }

  TEST_F(MuConfigSyncTest, TheClipboardGroupTurnsBothOnAndOffAndFollowsOthers) {
    fake::Check* box = check("shareclipboard");
    fake::Check* server = check("server");
    sync.addSync(new MuSyncCheck(server, "ServerCut", "1", "0"));
    auto group = MuSyncCheckMulti::create(box);
    for (const char* name : {"ServerCut", "ClientCut"})
      group->addCheck(group, new MuEnablerBool(name, false), "1", "0", true, true, false, false);
    group->registerWith(&sync);
    // Makes the group look again when another control writes ServerCut; without it the box would
    // change only on a refresh or its own click.
    group->followParameter(&sync, "servercut", nullptr);
    group.reset();
    // ServerCut is on by default, so the two now differ.
    clientCut.setInt(0, plat::PreferencePriority);
    sync.refresh(&conf);
    EXPECT_TRUE(box->indeterminate);
    sync.storeAll(&conf);  // indeterminate writes nothing
    EXPECT_EQ(0, clientCut.getInt());
    EXPECT_EQ(1, serverCut.getInt());
    // From indeterminate the first click ticks the box and turns both on; the second turns both
    // off.
    box->click();
    sync.controlChanged(&conf, box);
    EXPECT_EQ(1, clientCut.getInt());
    box->click();
    sync.controlChanged(&conf, box);
    EXPECT_EQ(0, clientCut.getInt());
    EXPECT_EQ(0, serverCut.getInt());
    sync.refresh(&conf);
    EXPECT_FALSE(box->checked);
    // The refresh has brought this box to ServerCut's 0, so the click ticks it and writes 1 while
    // ClientCut stays 0.
    server->click();  // another control turns ServerCut on: the group follows
    sync.controlChanged(&conf, server);
    EXPECT_TRUE(box->indeterminate);
    // A policy on one member is enough to lock the group box.
    clientCut.setParam("1", plat::PolicyPriority);
    sync.refresh(&conf);
    EXPECT_TRUE(box->isLocked());
  }

  TEST_F(MuConfigSyncTest, AMappedMemberWithAnUnknownValueIsRewritten) {
    fake::Check* box = check("box");
    auto group = MuSyncCheckMulti::create(box);
    // "odd" is not in the map. Although the enabler's answer for such values is false, the box
    // shows indeterminate, not unticked, and the click replaces the value with "on".
    group->addCheck(group, new MuEnablerMapped("Key", {{"on", true}, {"off", false}}, false), "on",
                    "off", true, true, false, false);
    group->registerWith(&sync);
    group.reset();
    key.setParam("odd", plat::PreferencePriority);
    sync.refresh(&conf);
    EXPECT_TRUE(box->indeterminate);
    box->click();
    sync.controlChanged(&conf, box);
    EXPECT_EQ("on", value("Key"));
  }

  TEST_F(MuConfigSyncTest, AMissingParameterEndsTheProgram) {
    MuEdit* edit = MuEdit::create(t.panel, "edit", "Edit:");
    sync.addSync(new MuSyncEdit(edit, "Nowhere"));
    // Adding the sync does not look up the name; the refresh does, and fails an assertion. It runs
    // in the death test's child process, so the test program itself goes on.
    EXPECT_DEATH(sync.refresh(&conf), "'p' failed");
  }

}
