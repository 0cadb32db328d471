/*
 * Checks radio groups and plain check boxes through the fake widget, whose click changes its own
 * state and then sends Changed. That event is what makes a group untick its other members; a
 * change by the program sends none.
 */
#include "lib2/mui/MuCheck.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuCheckTest : public fake::Test {
  protected:
    // Giving another radio button as "with" joins its group; the result is cast to the fake so
    // that tests can click it and read its fields.
    fake::Check* radio(const char* name, MuElement* with) {
      return static_cast<fake::Check*>(MuCheck::create(t.panel, name, name, MuCheck::Radio, with));
    }
    // The base class is built first, so the back-end's hooks are in place before this tree creates
    // its elements.
    fake::Tree t;
  };

  TEST_F(MuCheckTest, TheUsersPickIsTheOnlyTickedRadio) {
    fake::Check* a = radio("a", nullptr);
    fake::Check* b = radio("b", a);
    // Joins through b, not a, and still lands in the group of a.
    fake::Check* c = radio("c", b);
    ASSERT_NE(nullptr, a->getGroup());
    EXPECT_EQ(a->getGroup(), c->getGroup());
    a->setChecked(true);
    fake::Recorder r;
    t.dialog->addObserver(&r);
    b->click();
    EXPECT_FALSE(a->checked);
    EXPECT_TRUE(b->checked);
    EXPECT_FALSE(c->checked);
    // Clicking a ticked radio button leaves it ticked.
    b->click();
    EXPECT_TRUE(b->checked);
    r.own.clear();
    c->setChecked(true);  // the program's change: no event, no other member changes
    EXPECT_TRUE(b->checked);
    EXPECT_TRUE(r.own.empty());
    EXPECT_STREQ("element Check\ntype Radio\nvalue 1\nindeterminate 0\n",
                 strstr(c->dumpState().str(), "element"));
  }

  TEST_F(MuCheckTest, GroupsFollowTheirMembers) {
    MuCheck* plain = MuCheck::create(t.panel, "plain", "P");
    EXPECT_EQ(nullptr, plain->getGroup());
    fake::Check* loner = radio("loner", plain);  // a check box without a group gives none
    EXPECT_EQ(nullptr, loner->getGroup());
    fake::Check* a = radio("a", nullptr);
    fake::Check* b = radio("b", a);
    MuCheck::Group* group = a->getGroup();
    // The group outlives the button that it was obtained from, as long as a member is left.
    t.panel->destroyChild(a);
    EXPECT_EQ(1u, group->members().size());
    b->click();
    EXPECT_TRUE(b->checked);
    t.panel->destroyChild(b);  // the last one frees the group (the leak check sees it)
  }

  TEST_F(MuCheckTest, UserValueAndPlainToggle) {
    fake::Check* c = static_cast<fake::Check*>(MuCheck::create(t.panel, "c", "C"));
    c->setUserValue(42);
    EXPECT_EQ(42, c->getUserValue());
    c->click();
    c->click();
    EXPECT_FALSE(c->checked);
    c->setIndeterminate(true);
    EXPECT_NE(nullptr, strstr(c->dumpState().str(), "type Normal\nvalue 0\nindeterminate 1\n"));
  }

}
