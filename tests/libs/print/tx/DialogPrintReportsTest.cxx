// A session's print reports with windows, under Xvfb.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "libs/print/tx/DialogPrintReports.h"

#include "lib1/plat/TimerManager.h"
#include "tests/lib2/tx/ToolkitFixture.h"

using txtest::runUntil;

TEST(DialogPrintReports, TheFirstJobMakesTheWindowAndAFinishedJobHidesItUncancelled)
{
  txtest::inChild([] {
    plat::TimerManager timers;
    print::DialogPrintReports reports(nullptr);
    reports.jobFinished();  // nothing shown yet: nothing to end
    EXPECT_EQ(nullptr, reports.getDialog());
    ASSERT_TRUE(reports.setProgress(0));
    print::ProgressDlg* dialog = reports.getDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(runUntil([&] { return dialog->mapped; }));
    EXPECT_TRUE(reports.setProgress(100));
    reports.jobFinished();
    EXPECT_TRUE(runUntil([&] { return !dialog->mapped; }));
    // The next job goes on, in the same window.
    EXPECT_TRUE(reports.setProgress(0));
    EXPECT_EQ(dialog, reports.getDialog());
    EXPECT_TRUE(runUntil([&] { return dialog->mapped; }));
    txtest::sendDeleteWindow(dialog->xWindow);
    EXPECT_TRUE(runUntil([&] { return !dialog->mapped; }));
    EXPECT_FALSE(reports.setProgress(40));
  });
}
