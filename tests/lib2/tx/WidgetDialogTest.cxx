// The widget library's controls in a toolkit window, worked through XTest
// alone as a person would: typing, dead keys, another client's clipboard,
// the edit menu, a choice's menu and the wheel over a table.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWParent.h"
#include "lib2/tx/TXWPopup.h"
#include "lib2/tx/TXWRoot.h"
#include "lib2/wvw/WCanvas.h"
#include "lib2/wvw/WLabelChoice.h"
#include "lib2/wvw/WLabelText.h"
#include "lib2/wvw/WTabSheets.h"
#include "lib2/wvw/WTable.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

using txtest::runUntil;

namespace {

// Makes up the cell texts on demand: row 3 gives "Item 3" in column 1 and "Value 3" in column 2.
// The returned pointer refers to the one shared string and holds only until the next call.
struct Rows : wvw::WTable::Callback {
  const char* getCellText(wvw::WTable*, int row, int column) override {
    text = (column == 1 ? "Item " : "Value ") + std::to_string(row);
    return text.c_str();
  }
  std::string text;
};

// A dialog-like window: a labelled field, a choice and tab sheets whose
// first page is a table.
struct Scene {
  Scene()
    : table(&rows, true, false), about("The second page", 0), name("Name:", 64),
      size("Size:", false, true, 32), window(&root) {
    size.getChoice()->addItem(1, "Small");
    size.getChoice()->addItem(2, "Medium");
    size.getChoice()->addItem(3, "Large");
    table.addColumn(1, wvw::WTable::Text, "Item", -1);
    table.addColumn(2, wvw::WTable::Text, "Value", -1);
    table.rowCount = 20;
    table.refresh();
    tabs.insertSheet("Table", &table);
    tabs.insertSheet("About", &about);
    root.addChildRect(&name, rfb::Rect(10, 10, 390, 40));
    root.addChildRect(&size, rfb::Rect(10, 50, 390, 80));
    root.addChildRect(&tabs, rfb::Rect(10, 90, 390, 330));
    tabs.setCurrentSheet(0);
    root.setSize(400, 340);
    window.setWMProperties("widgets", nullptr);
    window.resize(400, 340);
    window.setVisible(true);
    // The children start at (10, 10), so the pixel (1, 1) shows the bare background. Once it has
    // that colour the window is mapped and painted, and clicks can reach it.
    EXPECT_TRUE(runUntil([this] { return txtest::pixelAt(window.xWindow, 1, 1) == 0xd8d8d8; }));
  }
  // The centre of a widget of this window, or of a popup's widget, in
  // window coordinates.
  rfb::Point centreOf(wvw::Widget* w) {
    rfb::Point at;
    w->getRoot(&at);
    // Both positions are taken on the screen, so their difference is relative to the window. A
    // 40x20 widget at (110, 60) with the window at (100, 50) gives (30, 20).
    return at - window.rootPosition() + rfb::Point(w->width() / 2, w->height() / 2);
  }
  // The pointer stays where it was put, and later clicks that do not move it rely on that.
  void clickAt(Window win, rfb::Point p, unsigned button = 1) {
    user.moveTo(win, p.x, p.y);
    user.click(button);
  }
  void type(unsigned long keysym) {
    user.keysym(keysym, true);
    user.keysym(keysym, false);
  }
  wvw::WText* field() { return name.getText(); }
  // Until every repaint and timer has run.
  void settle() {
    // A negative value means no timer is pending. The check comes after a pass of events and
    // timers, so the screenshots that follow show a finished picture.
    EXPECT_TRUE(runUntil([] { return plat::TimerManager::current()->msUntilNext() < 0; }));
  }

  // Members are built in this order and destroyed in reverse: the timers outlast the widgets, rows
  // exists before the table that points to it, and the window goes before the root canvas it
  // shows.
  plat::TimerManager timers;
  txtest::User user;
  Rows rows;
  wvw::WCanvas root;
  wvw::WTable table;
  wvw::WLabel about;
  wvw::WTabSheets tabs;
  wvw::WLabelText name;
  wvw::WLabelChoice size;
  tx::TXWParent window;
};

// Another application owning CLIPBOARD, answering from a thread of its own
// while the toolkit waits for the text.
struct ClipboardApp {
  explicit ClipboardApp(const std::string& text)
    : owner(peer, XInternAtom(peer.display, "CLIPBOARD", False), text),
      thread([this] {
        while (!done) {
          pollfd p{ConnectionNumber(peer.display), POLLIN, 0};
          poll(&p, 1, 20);
          owner.serve();
        }
      }) {}
  ~ClipboardApp() {
    // The thread must have ended before owner and peer are destroyed, since it uses both. It
    // notices the flag after at most one poll of 20 ms and a serve().
    done = true;
    thread.join();
  }
  txtest::Peer peer;
  txtest::SelectionOwner owner;
  std::atomic<bool> done{false};
  // Declared last, so that peer, owner and done are ready when the thread starts.
  std::thread thread;
};

} // namespace

TEST(WidgetDialog, TextChoiceAndTableAnswerThePerson)
{
  txtest::inChild([] {
    Scene s;
    tx::TXWRoot* screen = tx::TXWRoot::instance();
    // XTest keys go to whichever window has the input focus, so typing needs this first.
    s.user.focus(s.window.xWindow);

    s.clickAt(s.window.xWindow, s.centreOf(s.field()));
    EXPECT_TRUE(runUntil([&] { return s.field()->hasFocus(); }));
    s.type(XK_a);
    s.type(XK_b);
    // The dead key adds nothing by itself; with the e it composes to one character, the two UTF-8
    // bytes c3 a9.
    s.type(XK_dead_acute);
    s.type(XK_e);
    EXPECT_TRUE(runUntil([&] { return std::string(s.field()->getText()) == "ab\xc3\xa9"; }))
      << s.field()->getText();

    {
      // CLIPBOARD is owned before Ctrl+V is pressed, and the block keeps the owner answering until
      // the text is in. Control is held around the whole V key.
      ClipboardApp app(" from elsewhere");
      s.user.keysym(XK_Control_L, true);
      s.type(XK_v);
      s.user.keysym(XK_Control_L, false);
      EXPECT_TRUE(runUntil([&] {
        return std::string(s.field()->getText()) == "ab\xc3\xa9 from elsewhere";
      })) << s.field()->getText();
    }
    s.timers.processTimers();
    s.settle();
    txtest::saveScreenshot(s.window.xWindow, "widgets-typed");

    s.clickAt(s.window.xWindow, s.centreOf(s.field()), 3);
    wvw::WEditMenu* edit = nullptr;
    EXPECT_TRUE(runUntil([&] {
      // Asked again on each pass, because the click is handled only while runUntil() dispatches.
      edit = s.field()->getEditMenu();
      return edit && screen->popupOf(edit->getMenu());
    }));
    // An ASSERT leaves just this lambda. The failure it records becomes the child's exit status in
    // inChild().
    ASSERT_NE(edit, nullptr);
    wvw::WRootMenu* menu = edit->getMenu();
    tx::TXWPopup* popup = screen->popupOf(menu);
    ASSERT_NE(popup, nullptr);
    wvw::WMenuItem* selectAll = menu->getItems()[2];
    // Checks that the entry at index 2 is the expected one before it is clicked.
    EXPECT_STREQ(selectAll->getLabel()->getText(), "Select All");
    rfb::Point item = menu->getChildPosition(selectAll) + rfb::Point(10, 5);
    s.user.moveTo(popup->xWindow, item.x, item.y);
    // The item takes the focus when the pointer reaches it; waiting for that makes sure the click
    // lands on it.
    EXPECT_TRUE(runUntil([&] { return selectAll->hasFocus(); }));
    s.settle();
    txtest::saveScreenshot(popup->xWindow, "widgets-edit-menu");
    s.user.click(1);
    EXPECT_TRUE(runUntil([&] { return screen->popupOf(menu) == nullptr; }));
    int length = static_cast<int>(strlen(s.field()->getText()));
    // The length is in bytes and negative here: "ab" is 2, the accented letter 2 and the pasted
    // text 15, so -19.
    EXPECT_EQ(s.field()->getSelectionLength(), -length);
    s.settle();
    txtest::saveScreenshot(s.window.xWindow, "widgets-selected");

    wvw::WChoice* choice = s.size.getChoice();
    s.clickAt(s.window.xWindow, s.centreOf(choice->getButton()));
    EXPECT_TRUE(runUntil([&] { return screen->popupOf(choice->getMenu()) != nullptr; }));
    tx::TXWPopup* list = screen->popupOf(choice->getMenu());
    ASSERT_NE(list, nullptr);
    wvw::WMenuItem* large = choice->getMenu()->getItems()[2];
    rfb::Point largeAt = choice->getMenu()->getChildPosition(large) + rfb::Point(10, 5);
    s.user.moveTo(list->xWindow, largeAt.x, largeAt.y);
    EXPECT_TRUE(runUntil([&] { return large->hasFocus(); }));
    s.settle();
    txtest::saveScreenshot(list->xWindow, "widgets-choice-menu");
    s.user.click(1);
    EXPECT_TRUE(runUntil([&] { return std::string(choice->getText()) == "Large"; }));
    // The new text and the closing of the menu are waited for separately, as they need not come in
    // the same pass.
    EXPECT_TRUE(runUntil([&] { return screen->popupOf(choice->getMenu()) == nullptr; }));

    rfb::Point overTable = s.centreOf(&s.table);
    // Button 5 is a wheel step down and 4 a step up. Three steps down must end on row 2, and one
    // up on row 1. The pointer stays over the table, so the later clicks need no move.
    s.clickAt(s.window.xWindow, overTable, 5);
    s.user.click(5);
    s.user.click(5);
    EXPECT_TRUE(runUntil([&] { return s.table.selectedRow == 2; })) << s.table.selectedRow;
    s.user.click(4);
    EXPECT_TRUE(runUntil([&] { return s.table.selectedRow == 1; }));
    s.settle();
    txtest::saveScreenshot(s.window.xWindow, "widgets-final");
  });
}
