// The print progress window under Xvfb: shown by a job's reports, ended by
// Cancel (clicked through XTest) or the window manager's close.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "libs/print/tx/ProgressDlg.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <X11/Xutil.h>

#include <string>

using txtest::runUntil;

namespace {

struct Progress {
  Progress() { XSync(toolkitDisplay, False); }
  bool report(int percent) {
    bool going = dialog.setProgress(percent);
    if (going) {
      EXPECT_TRUE(runUntil([this] { return dialog.mapped && dialog.hasImage(); }));
    }
    dialog.repaint();
    txtest::pump();
    return going;
  }
  bool hidden() { return runUntil([this] { return !dialog.mapped; }); }
  // The bar's pixel at a fraction of its width, in the middle of its height.
  unsigned long barPixel(double fraction) {
    wvw::WBevelledProgressBar* bar = dialog.getBar();
    rfb::Point at = bar->getPosition();
    rfb::Rect r = bar->getRect();
    return txtest::pixelAt(dialog.xWindow, at.x + static_cast<int>(r.width() * fraction),
                           at.y + r.height() / 2);
  }
  void clickCancel() {
    wvw::WLabelButton* b = dialog.getCancelButton();
    rfb::Point at = b->getPosition();
    user.moveTo(dialog.xWindow, at.x + b->getRect().width() / 2, at.y + b->getRect().height() / 2);
    user.click(1);
  }

  plat::TimerManager timers;
  print::ProgressDlg dialog;
  txtest::User user;
};

std::string title(Window w) {
  char* name = nullptr;
  XFetchName(toolkitDisplay, w, &name);
  std::string s = name ? name : "";
  if (name) XFree(name);
  return s;
}

} // namespace

TEST(ProgressDlg, AJobsReportsShowAnEmptyThenAHalfFullBar)
{
  txtest::inChild([] {
    Progress p;
    EXPECT_FALSE(p.dialog.mapped);  // hidden until a job reports
    ASSERT_TRUE(p.report(0));
    EXPECT_EQ("Zor Viewer - Print Progress", title(p.dialog.xWindow));
    EXPECT_STREQ("Transferring Print Job", p.dialog.getLabel()->getText());
    EXPECT_STREQ("Cancel", p.dialog.getCancelButton()->getLabel()->getText());
    EXPECT_EQ(p.barPixel(0.2), p.barPixel(0.8));
    ASSERT_TRUE(p.report(50));
    EXPECT_EQ(50, p.dialog.getBar()->getBar()->getValue());
    EXPECT_EQ(100, p.dialog.getBar()->getBar()->getMaximum());
    EXPECT_EQ(p.barPixel(0.1), p.barPixel(0.4));
    EXPECT_NE(p.barPixel(0.4), p.barPixel(0.6));
    EXPECT_EQ(p.barPixel(0.6), p.barPixel(0.9));
    txtest::saveScreenshot(p.dialog.xWindow, "print-progress");
    // A finished job hides the window and leaves the next job alone.
    p.dialog.endDialog(true);
    EXPECT_TRUE(p.hidden());
    EXPECT_TRUE(p.report(0));
  });
}

TEST(ProgressDlg, CancelOrTheWindowManagersCloseCancelsAtTheNextReportOnly)
{
  txtest::inChild([] {
    Progress p;
    for (bool viaButton : {true, false}) {
      ASSERT_TRUE(p.report(10));
      if (viaButton)
        p.clickCancel();
      else
        txtest::sendDeleteWindow(p.dialog.xWindow);
      EXPECT_TRUE(p.hidden()) << viaButton;
      EXPECT_TRUE(p.dialog.isCancelled());
      EXPECT_FALSE(p.dialog.setProgress(20)) << viaButton;
      EXPECT_FALSE(p.dialog.mapped);
      // The next job's first report shows the window again.
      EXPECT_TRUE(p.report(0)) << viaButton;
      EXPECT_TRUE(p.dialog.mapped);
    }
  });
}
