/*
 * Exercises a drop-down choice in two setups: one whose text can be edited, with keys sent to its
 * field, and one that takes no text, with keys sent to the choice itself. Items carry ids as well
 * as a place in the menu, and the tests keep the two orders apart. Menus open on the fake host's
 * screen, which records what is shown and where, and the log tells a changed text from a mere
 * activation.
 */
#include "lib2/wvw/WChoice.h"

#include "lib2/wvw/WLabelChoice.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

using wvwtest::EventLog;
using wvwtest::Host;

namespace {

  // The ids are added as 3, 1, 2, so that the order of adding and the order of ids differ and a
  // test can tell which one is used.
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
    // The field needs the focus before the key, and the release follows the press as on a real
    // keyboard.
    void key(unsigned k) {
      choice.getField()->takeFocus();
      choice.getField()->keyPress(k, true);
      choice.getField()->keyPress(k, false);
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
  // No item matches at first, so Down goes to id 1, and further presses go to 2 and then 3,
  // although the menu lists Three first.
  c.key(Down);
  EXPECT_STREQ(c.choice.getText(), "One") << "no match: the lowest id";
  c.key(Down);
  EXPECT_STREQ(c.choice.getText(), "Two");
  c.key(Down);
  EXPECT_STREQ(c.choice.getText(), "Three");
  c.key(Down);
  EXPECT_STREQ(c.choice.getText(), "Three") << "the last stays, as in the toolkit's lists";
  // The size of the number is the five letters of "Three"; the minus sign gives the direction of
  // the selection.
  EXPECT_EQ(c.choice.getField()->getSelectionLength(), -5) << "editable: all selected";
  c.key(Up);
  EXPECT_STREQ(c.choice.getText(), "Two");
  c.key(Up);
  c.key(Up);
  EXPECT_STREQ(c.choice.getText(), "One") << "so does the first";

  c.choice.setText("none of them");
  // A text that matches no item has no place to step from, so Up starts at the high end, id 3.
  c.key(Up);
  EXPECT_STREQ(c.choice.getText(), "Three") << "no match: the highest id";
}

TEST(WChoice, ItemsAreFoundByTextAndReplacedById) {
  Choice c;
  // Two items now share the text "Two", with ids 0 and 2, and the lookup by text must settle on 0.
  c.choice.addItem(0, "Two");
  c.choice.setText("Two");
  EXPECT_EQ(c.choice.getSelectedId(), 0) << "the lower id";
  // Adding an id that is in use drops the old item and puts the new one last in the menu, so Three
  // leaves the front and Drei comes at the end. The descriptions are sorted by id instead.
  c.choice.addItem(3, "Drei");
  EXPECT_EQ(c.menuTexts(), (std::vector<std::string>{"One", "Two", "Two", "Drei"}));
  std::vector<std::string> descriptions;
  c.choice.getItemDescriptions(descriptions);
  EXPECT_EQ(descriptions, (std::vector<std::string>{"0:Two", "1:One", "2:Two", "3:Drei"}));

  c.log.seen.clear();
  // An unknown id empties the text, and that counts as one change of value.
  c.choice.setSelectedId(42);
  EXPECT_STREQ(c.choice.getText(), "");
  EXPECT_EQ(c.log.of("choice"), std::vector<std::string>{"choice valueChanged"});
}

TEST(WChoice, TheArrowOpensTheMenuBelowAndChoosingSetsTheText) {
  Choice c;
  c.host.origin = rfb::Point(100, 200);
  // Calling the handler with the arrow button as the source stands in for a click on it. The
  // menu's top left corner is then the choice's origin on the screen moved down by its height.
  c.choice.activated(c.choice.getButton());
  wvw::WRootMenu* menu = c.choice.getMenu();
  EXPECT_EQ(c.host.screen.shown, menu);
  EXPECT_EQ(c.host.screen.at, rfb::Point(100, 200 + c.choice.height()));
  EXPECT_GE(menu->width(), c.choice.width() + 1);

  wvw::WMenuItem* two = menu->getItems()[2];
  two->activated(two);
  EXPECT_STREQ(c.choice.getText(), "Two");
  EXPECT_EQ(c.host.screen.shown, nullptr);
  EXPECT_EQ(c.log.of("choice"), (std::vector<std::string>{"choice valueChanged", "choice activated"}));

  c.log.seen.clear();
  // Choosing the item already shown still reports an activation, but no change of value, since the
  // text stays "Two".
  c.choice.activated(c.choice.getButton());
  two->activated(two);
  EXPECT_EQ(c.log.of("choice"), std::vector<std::string>{"choice activated"});

  Host host;
  // A choice without items has nothing to list, so its arrow opens no menu.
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
  // The widest menu item sets the width, with 8 pixels of room and 19 for the arrow added.
  EXPECT_EQ(c.choice.getPreferredSize().x, widest + 8 + 19);
  wvw::WLabelChoice row("Pick:", false, true, 20);
  row.setSize(300, 30);
  EXPECT_EQ(row.getChildRect(row.getChoice()).br.x, 300);
}

namespace {

  // A choice that takes no text, showing B of A, B and C; the keyboard
  // reaches it as a window's focus would.
  struct Fixed {
    Fixed() : choice(nullptr, false, true, 20) {
      choice.addItem(0, "A");
      choice.addItem(1, "B");
      choice.addItem(2, "C");
      choice.setSelectedId(1);
      choice.setSize(120, choice.getPreferredSize().y);
      host.show(&choice);
    }
    // Alt counts as held for as long as its key is in the host's set. It is taken out after each
    // key, so one call cannot affect the next; erasing it when absent does nothing.
    void key(unsigned k, bool alt = false) {
      if (alt) host.keys.insert(AltL);
      choice.keyPress(k, true);
      choice.keyPress(k, false);
      host.keys.erase(AltL);
    }
    bool open() { return choice.getMenu()->isVisible(); }
    // The text of the highlighted item of the list, "" when none is.
    std::string highlighted() {
      auto* item = dynamic_cast<wvw::WMenuItem*>(choice.getMenu()->getFocusChild());
      return item && item->hasFocus() ? item->getLabel()->getText() : "";
    }
    static constexpr unsigned AltL = 0xffe9;
    Host host;
    wvw::WChoice choice;
  };

  const unsigned Home = 0xff50, End = 0xff57, Return = 0xff0d, Escape = 0xff1b,
                 BackSpace = 0xff08, Space = 0x20;

}

TEST(WChoice, AChoiceThatTakesNoTextLeavesTheKeysToItsArrowAndStepsWithThem) {
  Fixed f;
  EXPECT_FALSE(f.choice.getField()->canTakeFocus());
  EXPECT_TRUE(f.choice.getButton()->hasFocus());
  for (unsigned k : {unsigned('x'), BackSpace, unsigned('y')}) f.key(k);
  EXPECT_STREQ(f.choice.getText(), "B");
  // No edit menu offers a paste either.
  wvw::WText* field = f.choice.getField();
  // The release of the button is passed straight to the field, which must not create an edit menu
  // for it.
  field->buttonUp(2, field);
  EXPECT_EQ(field->getEditMenu(), nullptr);

  // Starting at B, the steps show C, C again at the end, A, A again at the start, C, and then B.
  // The list stays closed throughout, as only the text moves.
  struct Step {
    unsigned key;
    const char* shown;
  } steps[] = {{Down, "C"}, {Down, "C"}, {Home, "A"}, {Up, "A"}, {End, "C"}, {Up, "B"}};
  for (const Step& s : steps) {
    f.key(s.key);
    EXPECT_STREQ(f.choice.getText(), s.shown) << std::hex << s.key;
    EXPECT_FALSE(f.open());
  }
}

TEST(WChoice, TheListOpensAtTheItemShownAndStopsAtItsEnds) {
  Fixed f;
  f.key(Down, true);
  ASSERT_TRUE(f.open()) << "Alt+Down opens the list";
  EXPECT_EQ(f.highlighted(), "B");
  EXPECT_STREQ(f.choice.getText(), "B");

  // While the list is open, keys move the highlight alone. Space and letters leave it where it is,
  // and the choice keeps showing B until Return.
  struct Step {
    unsigned key;
    bool alt;
    const char* highlighted;
  } steps[] = {{Down, false, "C"}, {Down, false, "C"}, {Home, false, "A"}, {Up, false, "A"},
               {End, false, "C"},  {Up, false, "B"},   {Space, false, "B"}, {'x', false, "B"}};
  for (const Step& s : steps) {
    f.key(s.key, s.alt);
    EXPECT_EQ(f.highlighted(), s.highlighted) << std::hex << s.key;
    EXPECT_TRUE(f.open());
    EXPECT_STREQ(f.choice.getText(), "B") << "only Return chooses";
  }
  // The table ends with B highlighted, so one more Up reaches A, which Return then takes.
  f.key(Up);
  f.key(Return);
  EXPECT_FALSE(f.open());
  EXPECT_STREQ(f.choice.getText(), "A");

  // Return and Space on the arrow open it again, at the new item; Escape
  // and Alt+Up close it leaving the choice.
  for (unsigned opener : {Return, Space}) {
    for (bool altUp : {false, true}) {
      f.key(opener);
      ASSERT_TRUE(f.open());
      EXPECT_EQ(f.highlighted(), "A");
      // Down moves the highlight to B before closing, so a text that is still A shows that the
      // move was dropped. Each of the four rounds therefore starts from A again.
      f.key(Down);
      f.key(altUp ? Up : Escape, altUp);
      EXPECT_FALSE(f.open());
      EXPECT_STREQ(f.choice.getText(), "A");
    }
  }
}
