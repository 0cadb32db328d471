/*
 * Covers the behaviour shared by elements of different kinds: enabling and locking, event
 * delivery, state text, visibility and positions. Elements forward to a peer made by the back end,
 * and the tests compare what the element reports with what the fake peer was told. Events climb
 * from the element through its ancestors to the dialog, and locks are seen from above in the same
 * way.
 */
#include "lib2/mui/MuElement.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

  using namespace mui;

  class MuElementTest : public fake::Test {};

  // Uses TEST without the fixture, so a bare Mui is installed and no factories are registered. Box
  // is a minimal parent, needed because a button cannot be created without a container; its
  // addChild takes ownership and deletes what it is given.
  TEST(MuElementDeathTest, CreateWithoutBackEndFailsOnTheHookName) {
    Mui m;
    Mui::setInstance(&m);
    struct Box : MuContainer {
      Box() : MuContainer(nullptr, "box") {}
      MuElement* childAt(int) override { return nullptr; }
      int childCount() override { return 0; }
      void addChild(MuElement* e) override { delete e; }
      void removeChild(MuElement*) override {}
    } box;
    EXPECT_DEATH(MuButton::create(&box, "b", "B"), "Assertion 'muButtonFactory' failed");
    EXPECT_DEATH(MuDialog::create("d", "D", MuSize(), 0), "Assertion 'muDialogFactory' failed");
    EXPECT_DEATH(MuAutoHider::create("a", MuSize(), 0, 4, nullptr),
                 "Assertion 'muAutoHiderFactory' failed");
  }

  // The peer is enabled only while the element is both enabled and unlocked. Unlocking must
  // therefore not revive an element that was disabled on its own, and the state text has to report
  // the two flags separately.
  TEST_F(MuElementTest, DisabledAndLockedAreKeptApart) {
    fake::Tree t;
    MuButton* b = MuButton::create(t.panel, "b", "B");
    b->setEnabled(false);
    b->setLocked(true);
    EXPECT_FALSE(fake::peer(b)->enabled);
    b->setLocked(false);
    EXPECT_FALSE(fake::peer(b)->enabled);
    std::string s = b->dumpState().str();
    EXPECT_NE(std::string::npos, s.find("enabled 0\nlocked 0\n")) << s;

    b->setEnabled(true);
    b->setLocked(true);
    EXPECT_FALSE(fake::peer(b)->enabled);
    s = b->dumpState().str();
    EXPECT_NE(std::string::npos, s.find("enabled 1\nlocked 1\n")) << s;
    // A lock on a child also makes its ancestors report themselves as locked, until it is
    // released.
    EXPECT_TRUE(t.panel->isLocked());
    EXPECT_TRUE(t.dialog->isLocked());
    b->setLocked(false);
    EXPECT_TRUE(fake::peer(b)->enabled);
    EXPECT_FALSE(t.dialog->isLocked());
  }

  TEST_F(MuElementTest, EventsReachTheElementThenEveryAncestor) {
    fake::Tree t;
    MuLayout* inner = MuLayout::create(t.panel, "inner", MuLayout::Horizontal);
    MuCheck* check = MuCheck::create(inner, "check", "C");
    std::vector<std::string> trace;
    fake::Recorder onCheck("check/"), onInner("inner/"), onDialog("dialog/");
    // All three recorders write to one list, so the order of delivery across elements can be
    // compared.
    onCheck.trace = onInner.trace = onDialog.trace = &trace;
    t.dialog->addObserver(&onDialog);
    inner->addObserver(&onInner);
    check->addObserver(&onCheck);
    static_cast<fake::Check*>(check)->click();
    EXPECT_EQ((std::vector<std::string>{"check/check:0", "inner/check:0", "dialog/check:0"}), trace);

    trace.clear();
    // Registering an observer twice gives it each event twice, and a single removal drops both
    // registrations.
    check->addObserver(&onCheck);
    check->notify(check, MuElement::Activated);
    EXPECT_EQ(2, std::count(trace.begin(), trace.end(), "check/check:1"));
    check->addObserver(&onCheck, false);
    trace.clear();
    check->notify(check, MuElement::Activated);
    EXPECT_EQ((std::vector<std::string>{"inner/check:1", "dialog/check:1"}), trace);
  }

  TEST_F(MuElementTest, ObserverDispatchesByEvent) {
    struct Counts : MuObserver {
      void changed(MuElement*) override { changes++; }
      void activated(MuElement*) override { activations++; }
      void closed(MuDialog* d) override { closedDialog = d; }
      int changes = 0, activations = 0;
      MuDialog* closedDialog = nullptr;
    } counts;
    fake::Tree t;
    MuButton* b = MuButton::create(t.panel, "b", "B");
    t.dialog->addObserver(&counts);
    // Only 0 and 1 reach the two counters; 2, 4 and 9 must be ignored. The closing event comes
    // from close() below.
    for (int event : {0, 1, 2, 4, 9}) b->notify(b, event);
    t.dialog->close();
    EXPECT_EQ(1, counts.changes);
    EXPECT_EQ(1, counts.activations);
    EXPECT_EQ(t.dialog.get(), counts.closedDialog);
  }

  TEST_F(MuElementTest, StateTextHasFiveCommonLinesAndAnEscapedLabel) {
    fake::Tree t;
    MuLayout* bare = MuLayout::create(t.panel, "bare", MuLayout::Vertical);
    bare->setPosition(MuPoint(3, 4));
    bare->setSize(MuSize(10, 20));
    // The qualified call skips the layout's own override, which would append its element and type
    // lines.
    plat::DString s = static_cast<MuElement*>(bare)->MuElement::dumpState();
    EXPECT_STREQ("shown 1\nenabled 1\nlocked 0\npos 3,4\nsize 10,20\n", s.str());

    MuButton* b = MuButton::create(t.panel, "b", "two\nlines\\");
    s = b->dumpState();
    // A newline in a label becomes backslash and n, and a backslash is doubled, so that a label
    // stays on one line of the state text.
    EXPECT_NE(nullptr, strstr(s.str(), "label two\\nlines\\\\\nelement Button\ntype Text\n")) << s.str();
  }

  TEST_F(MuElementTest, ElementsWithoutPeerAnswerNothing) {
    // Built without parent and peer. Setters then do nothing and queries give false, zero or an
    // empty size, but the position in a dialog cannot be worked out without a parent and asserts.
    struct Bare : MuElement {
      Bare() : MuElement(nullptr, "bare", nullptr) {}
    } bare;
    bare.setShown(true);
    EXPECT_FALSE(bare.isShown());
    EXPECT_EQ(MuSize(), bare.getSize());
    EXPECT_EQ(0, bare.preferredWidth(5));
    EXPECT_EQ(0, bare.labelWidth());
    EXPECT_EQ(&bare, bare.findChild(nullptr));
    EXPECT_EQ(nullptr, bare.findChild("x"));
    EXPECT_STREQ("element", bare.typeName());
    EXPECT_DEATH(bare.getPositionInDialog(), "Assertion 'parent' failed");
  }

  TEST_F(MuElementTest, VisibleOnlyWhenEveryAncestorIsShown) {
    fake::Tree t;
    MuButton* b = MuButton::create(t.panel, "b", "B");
    EXPECT_FALSE(b->isVisible());  // dialogs start hidden
    t.dialog->setShown(true);
    EXPECT_TRUE(b->isVisible());
    t.panel->setShown(false);
    EXPECT_FALSE(b->isVisible());
    // isShown() looks at the element's own flag only, so hiding the panel leaves it set.
    EXPECT_TRUE(b->isShown());
  }

  TEST_F(MuElementTest, PositionInDialogAddsTheAncestors) {
    fake::Tree t;
    t.panel->setPosition(MuPoint(8, 38));
    MuButton* b = MuButton::create(t.panel, "b", "B");
    b->setPosition(MuPoint(5, 6));
    // The sum of the button's and the panel's offsets: 8 + 5 and 38 + 6.
    EXPECT_EQ(MuPoint(13, 44), b->getPositionInDialog());
  }

}
