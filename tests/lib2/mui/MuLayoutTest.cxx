/*
 * Works through the arithmetic of box layouts: sharing space along the axis, aligning across it,
 * preferred sizes and the order of children. Each child has a policy, which joins a sizing mode
 * with an alignment, and a value used by that mode. The tests set policies and the peers'
 * preferred sizes, resize the box, which lays it out, and read back the children's geometry.
 */
#include "lib2/mui/MuLayout.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using namespace mui;

  class MuLayoutTest : public fake::Test {
  protected:
    // The value is the size along the axis for Fixed and the weight for Stretch. The preferred
    // sizes go to the peer after creation and count from the next layout or query on.
    MuButton* child(MuLayout* layout, const char* name, int policy, int value, int prefW = 0,
                    int prefH = 0) {
      MuButton* b = MuButton::create(layout, name, name);
      layout->setChildPolicy(b, policy, value);
      fake::peer(b)->prefWidth = prefW;
      fake::peer(b)->prefHeight = prefH;
      return b;
    }
    fake::Tree t;
  };

  // Two gaps of 8 and the fixed 20 leave 100 - 36 = 64 for the weights 1 and 2. The shares 21.3
  // and 42.7 are cut to 21 and 42, so the last pixel stays unused. The second stretch child starts
  // at 28 + 21 + 8 = 57.
  TEST_F(MuLayoutTest, StretchChildrenShareWhatTheFixedOnesLeave) {
    MuLayout* box = t.panel;
    box->spacing = 8;
    MuButton* fixed = child(box, "fixed", MuLayout::Fixed, 20);
    MuButton* one = child(box, "one", MuLayout::Stretch, 1);
    MuButton* two = child(box, "two", MuLayout::Stretch, 2);
    box->setSize(MuSize(60, 100));
    EXPECT_EQ(MuSize(60, 20), fixed->getSize());
    EXPECT_EQ(MuPoint(0, 28), one->getPosition());
    EXPECT_EQ(MuSize(60, 21), one->getSize());
    EXPECT_EQ(MuPoint(0, 57), two->getPosition());
    EXPECT_EQ(MuSize(60, 42), two->getSize());
  }

  // In a width of 200, centring 51 gives (200 - 51) / 2 = 74, rounded down, and the end gives 200
  // - 51 = 149. A preferred 300 is cut to the box, so the position never goes negative.
  TEST_F(MuLayoutTest, AlignmentAcrossTheAxis) {
    struct Case {
      int policy, preferred;
      MuPoint position;
      int width;
    } cases[] = {
      {MuLayout::Centre, 51, MuPoint(74, 0), 51},
      {MuLayout::Centre, 300, MuPoint(0, 0), 200},
      {MuLayout::Start, 51, MuPoint(0, 0), 51},
      {MuLayout::End, 51, MuPoint(149, 0), 51},
      {64, 51, MuPoint(0, 0), 51},  // other values act as the start
      {MuLayout::Fill, 51, MuPoint(0, 0), 200},
    };
    for (const Case& c : cases) {
      fake::Tree tree;
      MuButton* b = child(tree.panel, "b", MuLayout::Fixed | c.policy, 10, c.preferred);
      tree.panel->setSize(MuSize(200, 100));
      EXPECT_EQ(c.position, b->getPosition()) << c.policy << "/" << c.preferred;
      EXPECT_EQ(MuSize(c.width, 10), b->getSize()) << c.policy << "/" << c.preferred;
    }
  }

  TEST_F(MuLayoutTest, HorizontalBoxExchangesTheAxes) {
    MuLayout* row = MuLayout::create(t.panel, "row", MuLayout::Horizontal);
    row->spacing = 4;
    MuButton* a = child(row, "a", MuLayout::Preferred, 0, 30, 10);
    // Along the row it stretches to 100 - 30 - 4 = 66; across it keeps its height of 12 and sits
    // at the bottom, at 40 - 12 = 28.
    MuButton* b = child(row, "b", MuLayout::Stretch | MuLayout::End, 1, 5, 12);
    row->setSize(MuSize(100, 40));
    EXPECT_EQ(MuPoint(0, 0), a->getPosition());
    EXPECT_EQ(MuSize(30, 40), a->getSize());
    EXPECT_EQ(MuPoint(34, 28), b->getPosition());
    EXPECT_EQ(MuSize(66, 12), b->getSize());
    EXPECT_EQ(30 + 5 + 4, row->preferredWidth(40));
    EXPECT_EQ(12, row->preferredHeight(100));
  }

  TEST_F(MuLayoutTest, HiddenChildrenTakeNoSpaceAndEmptyBoxesPreferMinusSpacing) {
    MuLayout* box = t.panel;
    box->spacing = 8;
    // Gaps are counted as visible children minus one, so no visible child gives minus one gap.
    // Callers have to expect a negative preferred height.
    EXPECT_EQ(-8, box->preferredHeight(100));
    EXPECT_EQ(0, box->preferredWidth(100));
    MuButton* a = child(box, "a", MuLayout::Fixed, 20, 40);
    MuButton* hidden = child(box, "hidden", MuLayout::Fixed, 30, 90);
    MuButton* c = child(box, "c", MuLayout::Preferred, 0, 10, 15);
    hidden->setShown(false);
    hidden->setPosition(MuPoint(1, 2));
    box->setSize(MuSize(100, 100));
    EXPECT_EQ(MuPoint(0, 28), c->getPosition());
    EXPECT_EQ(MuPoint(1, 2), hidden->getPosition());
    EXPECT_EQ(20 + 8 + 15, box->preferredHeight(100));
    // The widest visible child decides; the hidden one would have asked for 90.
    EXPECT_EQ(40, box->preferredWidth(100));
    a->setShown(false);
    c->setShown(false);
    EXPECT_EQ(-8, box->preferredHeight(100));
  }

  TEST_F(MuLayoutTest, PreferredWidthAsksStretchChildrenForTheirShare) {
    MuLayout* box = t.panel;
    box->spacing = 0;
    child(box, "fixed", MuLayout::Fixed, 20, 30);
    MuButton* s = child(box, "s", MuLayout::Stretch, 1);
    fake::peer(s)->widthFor = [](int h) { return h * 2; };
    // The stretch child is asked for its width at the 100 - 20 = 80 height it would get, and its
    // answer of 160 beats the fixed child's 30.
    EXPECT_EQ(160, box->preferredWidth(100));  // share 80
  }

  TEST_F(MuLayoutTest, OverfullBoxesAndZeroWeightsGiveNoRoom) {
    MuLayout* box = t.panel;
    box->spacing = 0;
    child(box, "big", MuLayout::Fixed, 150);
    MuButton* s = child(box, "s", MuLayout::Stretch, 1);
    box->setSize(MuSize(10, 100));
    // The space left, 100 - 150, is handed on without being clamped to zero.
    EXPECT_EQ(-50, s->getSize().height);
    MuButton* zero = child(box, "zero", MuLayout::Stretch, 0);
    // With both weights at zero there is no total to divide by, and the children get 0 although 50
    // is left over.
    box->setChildPolicy(s, MuLayout::Stretch, 0);
    box->setSize(MuSize(10, 200));
    EXPECT_EQ(0, s->getSize().height);
    EXPECT_EQ(0, zero->getSize().height);
  }

  TEST_F(MuLayoutTest, MovingChildren) {
    MuLayout* box = t.panel;
    MuButton* a = child(box, "a", MuLayout::Fixed, 7);
    MuButton* b = child(box, "b", MuLayout::Preferred, 0);
    MuButton* c = child(box, "c", MuLayout::Preferred, 0);
    struct Orphan : MuElement {
      Orphan() : MuElement(nullptr, "orphan", nullptr) {}
    } orphan;
    auto order = [&] {
      std::string s;
      for (int i = 0; i < box->childCount(); i++) s += box->childAt(i)->getName();
      return s;
    };
    box->moveChild(c, MuLayout::Front);
    EXPECT_EQ("cab", order());
    box->moveChild(c, MuLayout::After, a);
    EXPECT_EQ("acb", order());
    box->moveChild(b, MuLayout::Before, a);
    EXPECT_EQ("bac", order());
    // A reference element that is not in the box sends the moved child to the back.
    box->moveChild(b, MuLayout::Before, &orphan);
    EXPECT_EQ("acb", order());
    box->moveChild(a, MuLayout::Back);
    EXPECT_EQ("cba", order());
    box->setSize(MuSize(10, 100));
    EXPECT_EQ(7, a->getSize().height);  // policy travels with the child
    // An index of -1 means the last child; one past the end gives null.
    EXPECT_EQ(a, box->childAt(-1));
    EXPECT_EQ(nullptr, box->childAt(3));
    EXPECT_STREQ("element Layout\ntype Vertical\n", strstr(box->dumpState().str(), "element"));
  }

  TEST_F(MuLayoutTest, NonChildrenFailTheSameCheck) {
    MuLayout* other = MuLayout::create(t.panel, "other", MuLayout::Vertical);
    MuButton* b = MuButton::create(other, "b", "B");
    // The message names both elements by path. Each death check runs in a process of its own, so
    // the tree is still intact for the next one.
    EXPECT_DEATH(t.panel->setChildPolicy(b, 0, 0),
                 "Assertion 'i != children.end\\(\\)' failed at .*: Element 'panel.other.b' is "
                 "not a child of 'panel'");
    EXPECT_DEATH(t.panel->moveChild(b, 0), "Assertion 'i != children.end\\(\\)' failed");
    EXPECT_DEATH(t.panel->removeChild(b), "Assertion 'i != children.end\\(\\)' failed");
    EXPECT_DEATH(t.panel->addChild(nullptr), "Assertion 'element' failed");
  }

}
