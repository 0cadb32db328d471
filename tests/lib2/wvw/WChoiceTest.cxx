#include "lib2/wvw/WChoice.h"

#include "lib2/wvw/WLabelChoice.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

using wvwtest::EventLog;
using wvwtest::Host;

namespace {

  struct Choice {
    Choice() : host(&log), choice(nullptr, true, true, 100) {
      log.name(&choice, "choice");
      log.only = {"valueChanged", "activated"};
      choice.addItem(3, "Three");
      choice.addItem(1, "One");
      choice.addItem(2, "Two");
      choice.setSize(150, choice.getPreferredSize().y);
      host.show(&choice);
    }
    std::vector<std::string> menuTexts() {
      std::vector<std::string> out;
      for (wvw::WMenuItem* i : choice.getMenu()->getItems()) out.push_back(i->getLabel()->getText());
      return out;
    }
    void key(unsigned k) {
      choice.getField()->takeFocus();
      choice.getField()->keyPress(k, true);
      choice.getField()->keyPress(k, false);
    }
    // The choice's own events.
    std::vector<std::string> seen() {
      std::vector<std::string> out;
      for (const std::string& l : log.seen)
        if (l.compare(0, 7, "choice ") == 0) out.push_back(l);
      return out;
    }
    EventLog log;
    Host host;
    wvw::WChoice choice;
  };

  const unsigned Up = 0xff52, Down = 0xff54;

}

TEST(WChoice, TheMenuKeepsTheOrderOfAddingAndStepsGoByIds) {
  Choice c;
  EXPECT_EQ(c.menuTexts(), (std::vector<std::string>{"Three", "One", "Two"}));
  EXPECT_EQ(c.choice.getSelectedId(), -1);
  c.key(Down);
  EXPECT_STREQ(c.choice.getText(), "One") << "no match: the lowest id";
  c.key(Down);
  EXPECT_STREQ(c.choice.getText(), "Two");
  c.key(Down);
  EXPECT_STREQ(c.choice.getText(), "Three");
  c.key(Down);
  EXPECT_STREQ(c.choice.getText(), "One");
  EXPECT_EQ(c.choice.getField()->getSelectionLength(), -3) << "editable: all selected";
  c.key(Up);
  EXPECT_STREQ(c.choice.getText(), "Three");

  c.choice.setText("none of them");
  c.key(Up);
  EXPECT_STREQ(c.choice.getText(), "Three") << "no match: the highest id";
}

TEST(WChoice, ItemsAreFoundByTextAndReplacedById) {
  Choice c;
  c.choice.addItem(0, "Two");
  c.choice.setText("Two");
  EXPECT_EQ(c.choice.getSelectedId(), 0) << "the lower id";
  c.choice.addItem(3, "Drei");
  EXPECT_EQ(c.menuTexts(), (std::vector<std::string>{"One", "Two", "Two", "Drei"}));
  std::vector<std::string> descriptions;
  c.choice.getItemDescriptions(descriptions);
  EXPECT_EQ(descriptions, (std::vector<std::string>{"0:Two", "1:One", "2:Two", "3:Drei"}));

  c.log.seen.clear();
  c.choice.setSelectedId(42);
  EXPECT_STREQ(c.choice.getText(), "");
  EXPECT_EQ(c.seen(), std::vector<std::string>{"choice valueChanged"});
}

TEST(WChoice, TheArrowOpensTheMenuBelowAndChoosingSetsTheText) {
  Choice c;
  c.host.origin = rfb::Point(100, 200);
  c.choice.activated(c.choice.getButton());
  wvw::WRootMenu* menu = c.choice.getMenu();
  EXPECT_EQ(c.host.screen.shown, menu);
  EXPECT_EQ(c.host.screen.at, rfb::Point(100, 200 + c.choice.height()));
  EXPECT_GE(menu->width(), c.choice.width() + 1);

  wvw::WMenuItem* two = menu->getItems()[2];
  two->activated(two);
  EXPECT_STREQ(c.choice.getText(), "Two");
  EXPECT_EQ(c.host.screen.shown, nullptr);
  EXPECT_EQ(c.seen(), (std::vector<std::string>{"choice valueChanged", "choice activated"}));

  c.log.seen.clear();
  c.choice.activated(c.choice.getButton());
  two->activated(two);
  EXPECT_EQ(c.seen(), std::vector<std::string>{"choice activated"});

  Host host;
  wvw::WChoice empty(nullptr, false, true, 10);
  host.show(&empty);
  empty.activated(empty.getButton());
  EXPECT_EQ(host.screen.shown, nullptr);
}

TEST(WChoice, PreferredWidthIsTheWidestItemWithRoomAndTheArrow) {
  Choice c;
  int widest = 0;
  for (wvw::WMenuItem* i : c.choice.getMenu()->getItems())
    widest = std::max(widest, i->getPreferredSize().x);
  EXPECT_EQ(c.choice.getPreferredSize().x, widest + 8 + 19);
  wvw::WLabelChoice row("Pick:", false, true, 20);
  row.setSize(300, 30);
  EXPECT_EQ(row.getChildRect(row.getChoice()).br.x, 300);
}
