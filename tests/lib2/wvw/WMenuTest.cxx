/*
 * Checks how a menu arranges its items, how keys and the pointer reach them, and how a root menu
 * pops up on a screen. Items are built with a pointer to their menu and need no further call to
 * appear in it; the tests declare the menu first, so it outlives them. Sized items give layouts
 * with exact numbers, which placeOf reads back in menu coordinates, while the tests of underlines
 * and icons measure the font or a plain item first. A separator comes back as a pointer that the
 * test holds and frees.
 */
#include "lib2/wvw/WMenu.h"

#include "lib2/qnutil/Font.h"
#include "lib2/wvw/WIconMenuItem.h"
#include "lib2/wvw/WMenuItem.h"
#include "lib2/wvw/WRoot.h"
#include "lib2/wvw/WRootMenu.h"
#include "tests/lib2/wvw/WidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>

using wvwtest::EventLog;
using wvwtest::Host;
using wvwtest::Screen;

namespace {

  // An item whose size the test chooses.
  class Sized : public wvw::WMenuItem {
  public:
    Sized(wvw::WMenu* m, int w, int h) : wvw::WMenuItem(m, "x", false), size(w, h) {}
    rfb::Point getPreferredSize() override { return size; }
    rfb::Point size;
  };

  rfb::Rect placeOf(wvw::WMenu& m, wvw::Widget* item) {
    return rfb::Rect(m.getChildPosition(item),
                     m.getChildPosition(item) + rfb::Point(item->width(), item->height()));
  }

}

TEST(WMenu, ItemsStackInColumnsThatFitTheMaximumHeight) {
  wvw::WMenu menu;
  Sized a(&menu, 80, 20), b(&menu, 120, 20);
  std::unique_ptr<wvw::WMenuItem> sep(menu.insertSeparator());
  menu.setVisible(true);
  // Items are stretched to the widest one, 120, inside a border of 4: 120 + 8 = 128 wide and 20 +
  // 20 + 5 + 8 = 53 high, the separator being 5 high.
  EXPECT_EQ(rfb::Point(menu.width(), menu.height()), rfb::Point(128, 53));
  EXPECT_EQ(placeOf(menu, &a), rfb::Rect(4, 4, 124, 24));
  EXPECT_EQ(placeOf(menu, &b), rfb::Rect(4, 24, 124, 44));
  EXPECT_EQ(placeOf(menu, sep.get()), rfb::Rect(4, 44, 124, 49));

  // A limit of 40 leaves 32 inside the border. Two items of 20 do not fit, so b starts another
  // column with the separator under it: 2 * 120 + 8 = 248 wide and 20 + 5 + 8 = 33 high.
  menu.setMaximumHeight(40);
  EXPECT_EQ(rfb::Point(menu.width(), menu.height()), rfb::Point(248, 33));
  EXPECT_EQ(placeOf(menu, &a).tl, rfb::Point(4, 4));
  EXPECT_EQ(placeOf(menu, &b).tl, rfb::Point(124, 4));
  EXPECT_EQ(placeOf(menu, sep.get()).tl, rfb::Point(124, 24));

  // 0 lifts the limit and brings back the single column. The minimum width applies to the items
  // without the border, hence 4 to 304.
  menu.setMaximumHeight(0);
  menu.setMinimumWidth(300);
  EXPECT_EQ(placeOf(menu, &a), rfb::Rect(4, 4, 304, 24));
  EXPECT_EQ(placeOf(menu, sep.get()), rfb::Rect(4, 44, 304, 49));
}

TEST(WMenu, AnItemTallerThanTheMaximumHeightEndsTheLayout) {
  wvw::WMenu menu;
  Sized tall(&menu, 50, 100), other(&menu, 50, 10);
  // The first item fits no column of this height, so the menu grows past the limit to 100 + 8 =
  // 108; the second adds nothing to the height.
  menu.setMaximumHeight(40);
  EXPECT_EQ(menu.height(), 108);
}

TEST(WMenu, MnemonicsActivateEnabledItemsOnly) {
  EventLog log;
  log.only = {"activated"};
  Host host(&log);
  wvw::WMenu menu;
  // A single & marks the next letter as the mnemonic and is dropped from the label; && stands for
  // one & and gives no mnemonic, reported as 0.
  wvw::WMenuItem open(&menu, "&Open", false), amp(&menu, "A && B", false),
    save(&menu, "&Save", false);
  log.name(&open, "open");
  log.name(&save, "save");
  EXPECT_STREQ(open.getLabel()->getText(), "Open");
  EXPECT_EQ(open.getMnemonic(), 'O');
  EXPECT_STREQ(amp.getLabel()->getText(), "A & B");
  EXPECT_EQ(amp.getMnemonic(), 0);
  menu.setVisible(true);
  host.show(&menu);

  // The mnemonic is stored as O yet matches the lower-case key, and press and release together
  // activate the item once.
  menu.keyPress('o', true);
  menu.keyPress('o', false);
  save.setEnabled(false);
  menu.keyPress('s', true);
  EXPECT_EQ(log.seen, std::vector<std::string>{"open activated"});
}

TEST(WMenu, TheMnemonicIsUnderlinedAndTheFocusedItemHighlighted) {
  Host host;
  wvw::WMenu menu;
  wvw::WMenuItem home(&menu, "&Home", false), other(&menu, "Other", false);
  menu.setVisible(true);
  host.show(&menu);
  // A move without a button is enough to focus the item under the pointer.
  other.pointerEvent(rfb::Point(3, 3), 0);
  EXPECT_TRUE(other.hasFocus());
  wvwtest::Canvas canvas(menu.width(), menu.height());
  canvas.paint(&menu);
  rfb::Point at = menu.getChildPosition(&home);
  // Row y crosses the underline, which starts 2 pixels into the item and is as wide as the H, so
  // the black columns run from at.x + 2 to at.x + 2 + hWidth - 1.
  int y = at.y + menu.getStyle()->font->height - 2;
  int hWidth = menu.getStyle()->font->textWidth("H");
  std::vector<int> black = canvas.columnsOf(y, wvw::Colour::black);
  ASSERT_FALSE(black.empty());
  EXPECT_EQ(black.front(), at.x + 2);
  EXPECT_EQ(black.back(), at.x + 2 + hWidth - 1);
  rfb::Point o = menu.getChildPosition(&other);
  EXPECT_EQ(canvas.at(o.x + other.width() - 1, o.y + 1), menu.getStyle()->selectionBackground);
  EXPECT_EQ(canvas.at(at.x + home.width() - 1, at.y + 1), menu.getStyle()->background);
}

TEST(WMenu, SeparatorsNeverTakeTheFocus) {
  Host host;
  wvw::WMenu menu;
  wvw::WMenuItem a(&menu, "A", false);
  std::unique_ptr<wvw::WMenuItem> sep(menu.insertSeparator());
  wvw::WMenuItem b(&menu, "B", false);
  menu.setVisible(true);
  host.show(&menu);
  EXPECT_TRUE(a.hasFocus());
  // 0xff54 is the Down key; sent to the focused item, it takes the focus over the separator to b.
  a.keyPress(0xff54, true);
  EXPECT_TRUE(b.hasFocus());
  sep->pointerEvent(rfb::Point(1, 1), 0);
  EXPECT_TRUE(b.hasFocus());
  EXPECT_FALSE(sep->canTakeFocus());
}

TEST(WMenu, ACheckableItemIndentsEveryLabel) {
  wvw::WMenu menu;
  wvw::WMenuItem a(&menu, "A", false), b(&menu, "B", false);
  EXPECT_EQ(a.getChildPosition(a.getLabel()).x, 0);
  // One checkable item moves the label of its neighbour too, so the labels stay aligned.
  b.setCheckable(true);
  EXPECT_EQ(a.getChildPosition(a.getLabel()).x, 10);
  EXPECT_EQ(b.getChildPosition(b.getLabel()).x, 10);
}

TEST(WMenu, AnIconItemMakesRoomForItsIcon) {
  static const uint8_t bits[8] = {0xff};
  wvw::WMenu menu;
  wvw::WIconMenuItem item(&menu, "Item", false);
  // Measured before the icon is set, so the font does not matter: the 8-pixel icon adds its width
  // and 8 pixels more.
  int plain = item.getPreferredSize().x;
  item.setIcon(bits, rfb::Point(8, 8));
  EXPECT_EQ(item.getPreferredSize().x, plain + 16);
}

TEST(WRootMenu, APopupStaysOnTheScreenAndGrabs) {
  Screen screen;
  wvw::WRootMenu menu(&screen);
  Sized a(&menu, 100, 20);
  // From x = 1000 the menu would run past the screen's right edge at 1024, so it is moved left
  // until it ends there; y = 10 is kept.
  menu.popup(rfb::Point(1000, 10), nullptr);
  EXPECT_EQ(screen.shown, &menu);
  EXPECT_TRUE(screen.grabbed);
  EXPECT_EQ(screen.at, rfb::Point(1024 - menu.width(), 10));
  EXPECT_TRUE(menu.isVisible());
  menu.dismiss();
  EXPECT_EQ(screen.shown, nullptr);
  EXPECT_FALSE(menu.isVisible());
}
