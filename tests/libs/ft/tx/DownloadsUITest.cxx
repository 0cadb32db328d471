/*
 * Exercises the list of downloads as a widget, without a real window. Tests change the list's
 * model, which adds and updates rows, then send pointer and key events and look at the rows, the
 * painted pixels and the calls made to the owner. Opening a file goes through a replaceable
 * function, here one that records the URL instead of starting anything. Rows are ordered newest
 * first, so a row's index changes when another is added, while pointers to rows stay usable until
 * the row is removed.
 */
#include "libs/ft/tx/DownloadsUI.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/qnutil/Font.h"
#include "lib2/wvw/WMenuItem.h"
#include "lib2/wvw/WViewport.h"
#include "libs/ft/ShareDownloader.h"
#include "tests/lib2/wvw/WidgetFixture.h"
#include "tests/support/Png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

  using Dlg = ft::DownloadsDialog;
  using Actions = std::vector<int>;
  // Key codes as X defines them, written out here so that no X header is needed.
  const unsigned XK_Up = 0xff52, XK_Down = 0xff54, XK_Delete = 0xffff;

  // The opener is a plain function without an object to store results in, so they are kept in
  // globals that the fixture resets for each test.
  std::vector<std::string> opened;
  bool openerWorks = true;
  bool recordOpen(const char* url) {
    opened.push_back(url);
    return openerWorks;
  }

  // Records what the list asks of its owner; the counters show how often, the other fields only
  // the latest call.
  struct Owner : ft::DownloadsUI::Owner {
    void showWindow() override { shown++; }
    void setClearEnabled(bool on) override { clearEnabled = on; }
    void notifyFinished() override { finished++; }
    void notifyFailed() override { failed++; }
    void showInformation(const char* text) override { information = text; }
    int shown = 0, finished = 0, failed = 0;
    bool clearEnabled = false;
    std::string information;
  };

  class DownloadsView : public ::testing::Test {
  protected:
    DownloadsView() {
      opened.clear();
      openerWorks = true;
      ft::DownloadsUI::urlOpener = recordOpen;
      viewport.setContent(&ui);
      viewport.setSize(420, 240);
      host.show(&viewport);
    }
    // ui is declared after the viewport and so destroyed before it; without this the viewport
    // would be left pointing at a dead widget.
    ~DownloadsView() override { viewport.setContent(nullptr); }

    // Overloaded with the key press below: an int argument gives a download's key, an unsigned one
    // such as XK_Up sends a keystroke.
    ft::DownloadKey key(int n) { return {nullptr, static_cast<uint64_t>(n)}; }
    ft::DownloadsUI::Item* add(int n, std::set<std::string> names) {
      ui.getModel()->downloadAdded(key(n), names);
      ui.getModel()->setRootDir(key(n), "/fetch/");
      // The newest row comes first, so front() is the one just added.
      return ui.getRows().front();
    }
    void complete(int n, const char* path) {
      // This path is the file that Open will use, so it is set before the download is completed.
      ui.getModel()->setIconPath(key(n), path);
      ui.getModel()->downloadComplete(key(n));
    }
    // A point of the row in view coordinates.
    rfb::Point in(ft::DownloadsUI::Item* row, const rfb::Point& p) { return p + rfb::Point(0, row->top); }
    rfb::Point button(ft::DownloadsUI::Item* row, int k) {
      // Buttons are 20 pixels wide and 3 apart, so this is the middle of button k: 10 for the
      // first, 33 for the second.
      return in(row, ui.buttonsRect(row).tl + rfb::Point(23 * k + 10, 10));
    }
    void press(const rfb::Point& p, int button = 0) {
      ui.pointerEvent(p, 0);
      // The event takes a mask of held buttons: 0 gives 1 for the left button, 2 gives 4 for the
      // right one. The event before it moves the pointer there with nothing held.
      ui.pointerEvent(p, 1 << button);
    }
    void release(const rfb::Point& p) { ui.pointerEvent(p, 0); }
    void key(unsigned k) {
      ui.keyPress(k, true);
      ui.keyPress(k, false);
    }
    // In row order, so the newest download comes first.
    std::vector<bool> selection() {
      std::vector<bool> out;
      for (auto* row : ui.getRows()) out.push_back(row->selected);
      return out;
    }

    plat::TimerManager timers{true};
    wvwtest::Host host;
    Owner owner;
    ft::ShareDownloader downloader;
    wvw::WViewport viewport;
    ft::DownloadsUI ui{&downloader, &owner, false, &viewport};
  };

}

TEST_F(DownloadsView, EmptyListShowsTheHelpTextAndTakesNoFocus) {
  EXPECT_TRUE(ui.getLabel()->isVisible());
  EXPECT_EQ(ui.getRect(), ui.getChildRect(ui.getLabel()));
  EXPECT_EQ(std::string(Dlg::emptyListText(false)), ui.getLabel()->getText());
  EXPECT_FALSE(ui.canTakeFocus());
  // The label is white like the list, not the dialog's grey.
  wvwtest::Canvas canvas(ui.width(), ui.height(), wvw::Colour::red);
  canvas.paint(&ui);
  EXPECT_EQ(wvw::Colour::white, canvas.at(ui.width() - 3, ui.height() - 3));

  add(1, {"a.txt"});
  EXPECT_FALSE(ui.getLabel()->isVisible());
  EXPECT_TRUE(ui.canTakeFocus());
}

TEST_F(DownloadsView, RowsStackNewestFirstWithTheirGeometry) {
  auto* first = add(1, {"a.txt"});
  EXPECT_EQ(1, owner.shown);
  // Running: pause, cancel, open containing folder; two buttons.
  EXPECT_EQ((Actions{Dlg::PauseAction, Dlg::CancelAction, Dlg::OpenContainerAction}), first->actions);
  EXPECT_EQ(76, first->height());
  rfb::Rect buttons = ui.buttonsRect(first);
  // Two buttons of 20 pixels and the gap of 3. The third action has no button and is found in the
  // row's menu.
  EXPECT_EQ(43, buttons.width());
  EXPECT_EQ(ui.width() - 6, buttons.br.x);
  EXPECT_EQ(buttons.tl.x - 6, ui.progressRect(first).br.x);

  auto* second = add(2, {"b", "c"});
  ASSERT_EQ(2u, ui.getRows().size());
  EXPECT_EQ(second, ui.getRows()[0]);
  // The new row of height 76 pushed the older one down by that much.
  EXPECT_EQ(76, first->top);
  // Adding a download moves the selection to it.
  EXPECT_EQ((std::vector<bool>{true, false}), selection());
  EXPECT_EQ("b, c", second->title);

  // A paused row loses its bar and shrinks to 64.
  press(button(second, 0));
  release(button(second, 0));
  EXPECT_EQ(64, second->height());
  // The row below moves up by the 12 pixels that the paused row gave up.
  EXPECT_EQ(64, first->top);
  EXPECT_EQ(21, ui.statusRect(second).tl.y - ui.titleRect(second).tl.y);

  // Pixels: the selected row in the selection colour, the bar of the
  // other row filled to its fraction, the grey line under each row.
  ui.getModel()->progress(key(1), 0, 0, 5, 10);
  wvwtest::Canvas canvas(ui.width(), ui.height());
  canvas.paint(&ui);
  zortest::Image shot(ui.width(), ui.height());
  for (int y = 0; y < ui.height(); y++)
    for (int x = 0; x < ui.width(); x++) {
      wvw::Colour c = canvas.at(x, y);
      shot.at(x, y) = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
    }
  // The picture is there for people to look at; the checks read the canvas itself.
  zortest::savePng(shot, "downloads-view.png");
  EXPECT_EQ(wvw::Colour::blue, canvas.at(200, 3));
  // The separator is the last pixel line of a row: 63 in this row of 64, and 75 in the row of 76
  // below.
  EXPECT_EQ(wvw::Colour::lightGrey, canvas.at(200, 63));
  rfb::Rect bar = ui.progressRect(first) + rfb::Point(0, first->top);
  // The bar has a border of 3 pixels on each side, and fraction runs from 0 to 65535 for the inner
  // width.
  int filled = (bar.width() - 6) * first->fraction / 65535;
  EXPECT_GT(filled, 0);
  // The last filled column, followed below by a column just past the fill.
  EXPECT_EQ(wvw::Colour::black, canvas.at(bar.tl.x + 3 + filled - 1, bar.tl.y + 6));
  EXPECT_EQ(wvw::Colour::lightGrey, canvas.at(bar.tl.x + 3 + filled + 1, bar.tl.y + 6));
  EXPECT_EQ(wvw::Colour::lightGrey, canvas.at(200, first->top + 75));
}

// A refusal longer than the row is wide: every word of it is drawn, on as
// many lines as it takes, a path without blanks broken where it must be;
// the row grows to hold them and shrinks again in a wider view.
TEST_F(DownloadsView, AStatusTooLongForTheRowWrapsAndTheRowGrows) {
  auto* row = add(1, {"big"});
  const std::string path = "/tmp/zorSmallDisk." + std::string(120, 'd') + "/big";
  const std::string refusal =
    "Nicht gen\xc3\xbcgend freier Speicherplatz: big/data.bin braucht 6 MiB; 3,8 MiB sind frei, und auf dem "
    "Datentr\xc3\xa4ger von " + path + " m\xc3\xbcssen mindestens 204 KiB frei bleiben";
  ui.getModel()->downloadStopped(key(1), refusal.c_str(), true);
  plat::LinkedPtr<qnutil::Font> font = qnutil::Font::get("helv15");
  const rfb::Rect status = ui.statusRect(row);
  ASSERT_GE(row->statusLines.size(), 4u);
  // 64 pixels include one status line, and each further line adds the font's height; five lines
  // would make 64 + 4 * height.
  EXPECT_EQ(64 + static_cast<int>(row->statusLines.size() - 1) * font->height, row->height());
  // All the added height goes to the status text, while the title keeps its single line.
  EXPECT_EQ(row->height() - 64, status.height() - ui.titleRect(row).height());
  std::string joined;
  for (const std::string& line : row->statusLines) {
    EXPECT_LE(font->textWidth(line.c_str()), status.width()) << line;
    joined += line;
  }
  // Only the blanks the lines were broken at are left out.
  auto withoutBlanks = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return t;
  };
  EXPECT_EQ(withoutBlanks(refusal), withoutBlanks(joined));

  // Each line is drawn, in the selected row's text colour, on a line of
  // its own below the last.
  wvwtest::Canvas canvas(ui.width(), ui.height());
  canvas.paint(&ui);
  for (size_t i = 0; i < row->statusLines.size(); i++) {
    int ink = 0;
    for (int y = status.tl.y + static_cast<int>(i) * font->height; y < status.tl.y + static_cast<int>(i + 1) * font->height; y++)
      ink += static_cast<int>(canvas.columnsOf(y, wvw::Colour::white).size());
    EXPECT_GT(ink, 0) << "line " << i;
  }

  size_t narrowLines = row->statusLines.size();
  // Resizing alone must wrap the text again, without a new status being set.
  viewport.setSize(1600, 240);
  EXPECT_LT(row->statusLines.size(), narrowLines);
  EXPECT_EQ(64 + static_cast<int>(row->statusLines.size() - 1) * font->height, row->height());
}

TEST_F(DownloadsView, AButtonActsOnlyWhenPressAndReleaseHitIt) {
  auto* row = add(1, {"a.txt"});
  // Pressed on pause, released on cancel: nothing.
  press(button(row, 0));
  // The mask 1 keeps the left button held while the pointer moves from pause to cancel.
  ui.pointerEvent(button(row, 1), 1);
  release(button(row, 1));
  EXPECT_EQ((Actions{Dlg::PauseAction, Dlg::CancelAction, Dlg::OpenContainerAction}), row->actions);
  // Pressed and released on cancel.
  press(button(row, 1));
  release(button(row, 1));
  // A cancelled download can no longer be paused, so the row now offers its removal from the list
  // instead.
  EXPECT_EQ((Actions{Dlg::RemoveAction, Dlg::OpenContainerAction}), row->actions);
  EXPECT_TRUE(owner.clearEnabled);
  EXPECT_TRUE(opened.empty());
}

TEST_F(DownloadsView, TwoQuickPressesOpenACompletedSingleItem) {
  // With two names there is no single file to open, so even a completed row has no Open action.
  auto* many = add(1, {"x", "y"});
  complete(1, "/fetch/x");
  auto* one = add(2, {"a b%.txt"});
  complete(2, "/fetch/a b%.txt");
  EXPECT_EQ(2, owner.finished);

  // A point on the title, away from the row's buttons, where a press only selects.
  rfb::Point p = in(many, rfb::Point(100, 10));
  press(p);
  release(p);
  press(p);
  release(p);
  EXPECT_TRUE(opened.empty()) << "several items offer no Open";

  p = in(one, rfb::Point(100, 10));
  press(p);
  release(p);
  // The press on the other row just before must not count as the first half of a pair.
  EXPECT_TRUE(opened.empty());
  press(p);
  release(p);
  // The blank becomes %20 and the percent sign itself %25, so the name can be decoded without
  // ambiguity.
  EXPECT_EQ((std::vector<std::string>{"file:///fetch/a%20b%25.txt"}), opened);

  // A desktop that cannot open shows where the files are.
  openerWorks = false;
  // The container action uses the root folder set in add(), not the path of the file.
  ui.getModel()->doAction(Dlg::OpenContainerAction, one);
  EXPECT_EQ("File download location is:\n/fetch/", owner.information);
}

// Encoding works on bytes, not characters: the two bytes C3 A9 of one letter become %C3%A9. The
// slash stays as it is, since it separates components.
TEST_F(DownloadsView, FileUrisEncodeEveryByteOutsideTheSafeSet) {
  struct Case { const char* path; const char* uri; };
  for (const Case& c : {Case{"/a/b-c_d.e~f", "file:///a/b-c_d.e~f"},
                        Case{"/x y/#?&'\"$(;)", "file:///x%20y/%23%3F%26%27%22%24%28%3B%29"},
                        Case{"/\n\xc3\xa9", "file:///%0A%C3%A9"}})
    EXPECT_EQ(c.uri, ft::DownloadsUI::fileUri(c.path)) << c.path;
}

TEST_F(DownloadsView, TheRightButtonListsEveryOfferedAction) {
  auto* row = add(1, {"a.txt"});
  rfb::Point p = in(row, rfb::Point(100, 10));
  // Button 2 is the right one, which opens the menu instead of pressing anything in the row.
  press(p, 2);
  release(p);
  wvw::WRootMenu* menu = ui.getRowMenu();
  EXPECT_EQ(menu, host.screen.shown);
  std::vector<std::string> texts;
  for (wvw::WMenuItem* item : menu->getItems()) texts.push_back(item->getLabel()->getText());
  EXPECT_EQ((std::vector<std::string>{Dlg::actionName(Dlg::PauseAction), Dlg::actionName(Dlg::CancelAction),
                                      Dlg::actionName(Dlg::OpenContainerAction)}),
            texts);
  // Choosing "Open containing folder" acts on the row the menu was opened on.
  ui.activated(menu->getItems()[2]);
  // The folder can be opened while the download is still running.
  EXPECT_EQ((std::vector<std::string>{"file:///fetch/"}), opened);
  EXPECT_NE(menu, host.screen.shown);
}

TEST_F(DownloadsView, KeysMoveTheSelectionAndDeleteRemovesOnlyFinishedRows) {
  auto* bottom = add(1, {"a"});
  complete(1, "/fetch/a");
  auto* top = add(2, {"b"});
  // No selection: Up takes the bottom row, Down the top one.
  press(rfb::Point(10, 1000));
  release(rfb::Point(10, 1000));
  EXPECT_EQ((std::vector<bool>{false, false}), selection());
  key(XK_Up);
  EXPECT_EQ((std::vector<bool>{false, true}), selection());
  key(XK_Down);
  EXPECT_EQ((std::vector<bool>{false, true}), selection()) << "already the bottom row";
  key(XK_Up);
  EXPECT_EQ((std::vector<bool>{true, false}), selection());
  // The running row offers no "Remove from list".
  key(XK_Delete);
  ASSERT_EQ(2u, ui.getRows().size());
  // The completed bottom row does offer removal, so the same key now takes it out.
  key(XK_Down);
  key(XK_Delete);
  ASSERT_EQ(1u, ui.getRows().size());
  // The running download is the one that must be left.
  EXPECT_EQ(top, ui.getRows()[0]);
  (void)bottom;
}
