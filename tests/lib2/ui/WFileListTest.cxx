/*
 * Drives the file list with scripted listings, keys and clicks, and checks layout, selection and
 * reported events. Names plays the directory being listed, and Owner records each callback as a
 * short string. The fixture shows the list in a host window exactly three rows high, so the column
 * of an entry follows from its index. Typing and double clicks depend on timers, so tests run
 * these out wherever a new sequence has to begin.
 */
#include "lib2/ui/WFileList.h"

#include "lib1/plat/Exception.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/qnutil/Font.h"
#include "lib2/wvw/Style.h"
#include "tests/lib2/wvw/WidgetFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const unsigned XK_Return = 0xff0d, XK_Up = 0xff52, XK_Down = 0xff54, XK_Right = 0xff53,
               XK_Left = 0xff51, XK_Shift_L = 0xffe1, XK_Control_L = 0xffe3;

// Names given as "name" for files and "name/" for directories; "!" makes
// that call throw.
struct Names : WFileList::ItemGetter {
  explicit Names(std::vector<std::string> names) : names(names) {}
  void beginListing() override {
    // Throws before the first entry is read, which stands for a directory that cannot be opened.
    if (failBegin) throw plat::Exception("cannot list");
    next = 0;
  }
  bool nextItem(plat::String* name, bool* directory) override {
    if (next == names.size()) return false;
    // The index moves on before the throw, so the next call continues with the following name
    // instead of failing forever.
    std::string n = names[next++];
    if (n == "!") throw plat::Exception("bad entry");
    *directory = !n.empty() && n.back() == '/';
    // The slash only marks a directory here; the list receives the bare name and the flag.
    if (*directory) n.pop_back();
    *name = plat::String(n.c_str());
    return true;
  }
  std::vector<std::string> names;
  size_t next = 0;
  bool failBegin = false;
};

struct Owner : WFileList::Callback {
  void itemActivated(WFileList*, WFileList::Item* item) override {
    events.push_back(std::string("activated ") + item->name.get());
  }
  void selectionChanged(WFileList*, WFileList::Item* item) override {
    // A null item means that nothing is selected any more, and is recorded as "-".
    events.push_back(std::string("selected ") + (item ? item->name.get() : "-"));
  }
  std::vector<std::string> events;
};

// The list is the last member, so it is built after the timers, owner and host and destroyed
// before them.
struct ListFixture : ::testing::Test {
  ListFixture() : list(&owner) {
    // A top margin of 4 and three rows, each one font height plus a gap of 4.
    list.setSize(300, 4 + 3 * (wvw::getDefaultStyle()->font->height + 4));
    host.show(&list);
  }
  std::vector<std::string> order() const {
    std::vector<std::string> out;
    for (const WFileList::Item& e : list.getItems()) out.push_back(e.name.get());
    return out;
  }
  std::vector<std::string> selected() const {
    std::vector<std::string> out;
    for (const WFileList::Item& e : list.getItems())
      if (e.selected) out.push_back(e.name.get());
    return out;
  }
  // A click in the middle of the entry of that name.
  void click(const char* name, std::vector<unsigned> held = {}) {
    for (const WFileList::Item& e : list.getItems()) {
      if (strcmp(e.name, name) != 0) continue;
      // Modifiers are put into the host's set of held keys for the length of the click; no key
      // event is sent to the list.
      for (unsigned k : held) host.keys.insert(k);
      rfb::Point p((e.x0 + e.x1) / 2, (e.y0 + e.y1) / 2);
      list.pointerEvent(p, 1);
      list.pointerEvent(p, 0);
      for (unsigned k : held) host.keys.erase(k);
      return;
    }
    ADD_FAILURE() << "no entry " << name;
  }
  void key(unsigned k) {
    list.keyPress(k, true);
    list.keyPress(k, false);
  }
  // Runs the timers until the list's running timers have all fired.
  void letTimersRun() {
    // A negative wait means that no timer is running, which ends the loop.
    while (timers.msUntilNext() >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timers.msUntilNext()));
      timers.processTimers();
    }
  }

  plat::TimerManager timers;
  Owner owner;
  wvwtest::Host host;
  WFileList list;
};

} // namespace

TEST_F(ListFixture, ColumnsRunTopToBottomThenLeftToRight)
{
  qnutil::Font* f = wvw::getDefaultStyle()->font;
  int h = f->height;
  Names parent({".."});
  list.load(&parent);
  ASSERT_EQ(list.getItems().size(), 1u);
  const WFileList::Item& up = list.getItems()[0];
  EXPECT_EQ(rfb::Rect(up.x0, up.y0, up.x1, up.y1),
            rfb::Rect(4, 4, 4 + f->textWidth(".."), 4 + h));

  Names seven({"g", "b/", "..", "a-long-name", "c", "e/", "d"});
  list.setMinWidth(0);
  list.load(&seven);
  // ".." comes first, and then files and directories are sorted together by name.
  EXPECT_EQ(order(), (std::vector<std::string>{"..", "a-long-name", "b", "c", "d", "e", "g"}));
  const std::vector<WFileList::Item>& items = list.getItems();
  // Seven entries in rows of three make columns of 3, 3 and 1. Entry 4, for example, is in column
  // 4 / 3 = 1 and row 4 % 3 = 1.
  int widths[3] = {0, 0, 0};
  for (size_t i = 0; i < items.size(); i++)
    widths[i / 3] = std::max(widths[i / 3], f->textWidth(items[i].label()));
  for (size_t i = 0; i < items.size(); i++) {
    const WFileList::Item& e = items[i];
    int column = static_cast<int>(i / 3);
    EXPECT_EQ(e.y0, 4 + static_cast<int>(i % 3) * (h + 4)) << i;
    EXPECT_EQ(e.x1 - e.x0, widths[column]) << i;
    EXPECT_EQ(e.y1 - e.y0, h);
  }
  EXPECT_EQ(items[3].x0, 4 + widths[0] + 4);
  EXPECT_EQ(items[6].x0, 4 + widths[0] + 4 + widths[1] + 4);
  EXPECT_STREQ(items[2].label(), "b/");
  // The left margin of 4, the three column widths, and a gap of 4 after each column.
  int natural = 4 + widths[0] + widths[1] + widths[2] + 12;
  EXPECT_EQ(list.width(), natural);
  list.setMinWidth(natural + 50);
  EXPECT_EQ(list.width(), natural + 50);
  EXPECT_EQ(list.itemAt(rfb::Point(items[4].x0, items[4].y0)), &items[4]);
  // The right edge is exclusive: x0 hits the entry and x1 already misses it.
  EXPECT_EQ(list.itemAt(rfb::Point(items[4].x1, items[4].y0)), nullptr);
}

TEST_F(ListFixture, ListingFailuresKeepOrSkip)
{
  Names first({"..", "x"});
  list.load(&first);
  Names failing({"y"});
  failing.failBegin = true;
  EXPECT_THROW(list.load(&failing), plat::Exception);
  // The old entries survive when the listing cannot even begin.
  EXPECT_EQ(order(), (std::vector<std::string>{"..", "x"}));

  zortest::LogCapture log("WFileList");
  Names partly({"b", "!", "a"});
  list.load(&partly);
  // A bad entry is logged and skipped, and those before and after it are kept.
  EXPECT_EQ(order(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(log.has("bad entry", 30));

  list.load(nullptr);
  EXPECT_TRUE(list.getItems().empty());
}

TEST_F(ListFixture, TypingSelectsByPrefixUntilAPause)
{
  Names names({"..", "abc", "abd", "b", "ba"});
  list.load(&names);
  key('a');
  key('b');
  // "a" selects the first match, abc, and "ab" still matches it; adding "d" moves the selection to
  // abd.
  EXPECT_EQ(selected(), (std::vector<std::string>{"abc"}));
  key('d');
  EXPECT_EQ(selected(), (std::vector<std::string>{"abd"}));
  letTimersRun();  // the prefix is forgotten
  key('b');
  EXPECT_EQ(selected(), (std::vector<std::string>{"b"}));
  key('z');
  // No name starts with "bz", so the selection is cleared and the owner is told with a null item.
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(owner.events.back(), "selected -");
  key('b');  // the prefix was cleared, so this is "b" alone again
  EXPECT_EQ(selected(), (std::vector<std::string>{"b"}));
  EXPECT_STREQ(list.selectedNames(), "b");
}

TEST_F(ListFixture, ArrowsStepAndStopAtTheEnds)
{
  Names names({"..", "a", "b", "c", "d"});
  list.load(&names);
  key(0xff50);  // Home
  EXPECT_EQ(selected(), (std::vector<std::string>{".."}));
  owner.events.clear();
  key(XK_Up);
  // At the first entry Up changes nothing, so no event is sent either.
  EXPECT_TRUE(owner.events.empty());
  key(XK_Down);
  EXPECT_EQ(selected(), (std::vector<std::string>{"a"}));
  key(XK_Right);  // the same row of the next column
  // From a at index 1, one column to the right is three entries on: index 4, which is d.
  EXPECT_EQ(selected(), (std::vector<std::string>{"d"}));
  key(XK_Left);
  EXPECT_EQ(selected(), (std::vector<std::string>{"a"}));
  key(0xff57);  // End
  owner.events.clear();
  key(XK_Down);
  EXPECT_TRUE(owner.events.empty());
  EXPECT_EQ(selected(), (std::vector<std::string>{"d"}));
  key(XK_Return);
  // Return activates the selected entry without reporting a selection again.
  EXPECT_EQ(owner.events, (std::vector<std::string>{"activated d"}));
}

TEST_F(ListFixture, ClicksSelectActivateAndExtend)
{
  Names names({"..", "a", "b", "c", "d"});
  list.load(&names);
  click("a");
  click("b");
  // Two quick clicks on different entries are two selections, not a double click.
  EXPECT_EQ(owner.events, (std::vector<std::string>{"selected a", "selected b"}));
  // Ends the double click interval, so that the next click counts as a first one.
  letTimersRun();
  owner.events.clear();
  click("b");
  click("b");
  // The second quick click activates the entry in place of selecting it again.
  EXPECT_EQ(owner.events, (std::vector<std::string>{"selected b", "activated b"}));

  letTimersRun();
  owner.events.clear();
  click("b");
  letTimersRun();
  click("b");  // slower than a double click
  EXPECT_EQ(owner.events, (std::vector<std::string>{"selected b", "selected b"}));

  click("c", {XK_Control_L});  // without multi-selection Control does nothing special
  EXPECT_EQ(selected(), (std::vector<std::string>{"c"}));

  list.multiSelect = true;
  letTimersRun();
  click("a", {XK_Control_L});
  EXPECT_EQ(selected(), (std::vector<std::string>{"a", "c"}));
  letTimersRun();
  click("c", {XK_Control_L});
  // Control with a click toggles: c was selected and is now taken out, leaving a.
  EXPECT_EQ(selected(), (std::vector<std::string>{"a"}));
  letTimersRun();
  click("d", {XK_Shift_L});
  // The range starts at a, the one entry still selected, and not at c, which was clicked last.
  EXPECT_EQ(selected(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_STREQ(list.selectedNames(), "a;b;c;d");

  letTimersRun();
  // Near the bottom right corner there is no entry: the second column holds only c and d and
  // leaves its third row empty.
  list.pointerEvent(rfb::Point(list.width() - 2, list.height() - 6), 1);
  list.pointerEvent(rfb::Point(list.width() - 2, list.height() - 6), 0);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(owner.events.back(), "selected -");
}
