/*
 * Checks the toolbar's layout arithmetic without real widgets. Maker hands out items of preset
 * sizes, and each item records the position and row height that the toolbar gives it.
 */
#include "lib2/ui/Toolbar.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

  struct Sized : ui::Toolbar::Item {
    int w, h, x = -1, y = -1, row = -1;
    Sized(int w, int h) : w(w), h(h) {}
    int width() override { return w; }
    int height() override { return h; }
    void setPosition(int px, int py) override { x = px; y = py; }
    void setRowHeight(int r) override { row = r; }
  };

  struct Maker : ui::Toolbar::ItemManager {
    std::vector<std::pair<int, int>> sizes;
    int changes = 0;
    ui::Toolbar::Item* createItem(const char*, const char*, ui::Menu::Item*,
                                  ui::Menu::ActionCallback*, int) override {
      // Sizes are used up in order of creation, so a test must supply at least one for each item
      // it adds.
      auto s = sizes.front();
      sizes.erase(sizes.begin());
      return new Sized(s.first, s.second);
    }
    void itemsChanged() override { changes++; }
  };

}

TEST(Toolbar, ItemsSitSideBySideCentredInTheRow) {
  Maker maker;
  maker.sizes = {{28, 26}, {28, 26}, {10, 1}, {28, 26}, {20, 11}};
  ui::Toolbar toolbar(&maker, nullptr);
  std::vector<Sized*> items;
  for (int i = 0; i < 5; i++)
    items.push_back(static_cast<Sized*>(toolbar.addItem("t", nullptr, nullptr, nullptr, 0)));
  // Each x is the sum of the widths before it, as in 28 + 28 + 10 = 66. Each y is half the spare
  // height, rounded down: (26 - 1) / 2 = 12 and (26 - 11) / 2 = 7.
  const int xs[] = {0, 28, 56, 66, 94};
  const int ys[] = {0, 0, 12, 0, 7};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(items[i]->x, xs[i]) << i;
    EXPECT_EQ(items[i]->y, ys[i]) << i;
    EXPECT_EQ(items[i]->row, 26);
  }
  EXPECT_EQ(toolbar.getSize(), rfb::Point(114, 26));
  EXPECT_EQ(maker.changes, 5);
}
