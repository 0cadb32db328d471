// A session's print reports with windows, under Xvfb: the progress window,
// the modal error box and the question before closing, as the user meets
// them.

// gtest and the dialog model before Xlib, whose macros break them.
#include <gtest/gtest.h>

#include "tests/lib2/mui/tx/WindowFixture.h"

#include "libs/print/tx/DialogPrintReports.h"

#include "lib1/os/AppInfo.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/Mui.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "libs/cmisc/CModuleMsgBox.h"
#include "libs/vwr/CSession.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/libs/cmisc/StubDesktop.h"

#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

using txtest::runUntil;

namespace {

  // A session whose window is shown, with its message boxes and its print
  // reports; in a toolkit child.
  struct PrintSession {
    PrintSession() : window(400, 300), session(nullptr, &desktop, nullptr), msgBox(&session),
                     reports(&session, &msgBox) {
      os::AppInfo::set("zorviewer", "Zor", "zor", nullptr, "Zor Viewer");
      txwin::installBackends();
      desktop.topLevel = &window;
      // Mid-screen, so that boxes centred over it stay on the screen.
      XMoveWindow(toolkitDisplay, window.xWindow, 300, 230);
      window.map();
      txtest::pump();
    }
    // How many message boxes are open.
    static int boxes() {
      int n = 0;
      for (mui::MuDialog* d : mui::Mui::instance()->dialogs())
        n += std::string(d->getName()) == "messagebox" && d->isShown();
      return n;
    }
    plat::TimerManager timers;
    TXWindow window;
    cmisctest::StubDesktop desktop;
    vwr::CSession session;
    cmisc::CModuleMsgBox msgBox;
    print::DialogPrintReports reports;
  };

  struct Answers : print::PrintReports::PromptCallback {
    void promptAnswered(bool yes) override {
      got.push_back(yes);
      prompt.reset();  // as the module does, inside the answer
    }
    std::vector<bool> got;
    std::unique_ptr<print::PrintReports::Prompt> prompt;
  };

  const char* const busy =
    "A print operation is in progress. If you close Zor Viewer now, it will be cancelled. Are you sure you want to quit?";

}

TEST(DialogPrintReports, TheFirstJobMakesTheWindowAndAFinishedJobHidesItUncancelled)
{
  txtest::inChild([] {
    plat::TimerManager timers;
    print::DialogPrintReports reports(nullptr, nullptr);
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

// Each failure waits in its own box over the session's window until the
// user closes it, so the job's next document is tried only afterwards.
TEST(DialogPrintReports, EachFailureIsAModalBoxOverTheSessionWindow)
{
  txtest::inChild([] {
    PrintSession s;
    for (const char* shot : {"print-error", ""}) {
      txtest::BoxAnswerer ok("Zor Viewer", {XK_Return}, shot);
      s.reports.printError("Failed to print 'Quarterly' to printer 'Office': The printer is not accepting jobs.");
      ASSERT_TRUE(ok.answered());
      EXPECT_EQ(s.window.xWindow, ok.transientFor);
      EXPECT_EQ(0, PrintSession::boxes());
    }
  });
}

// The question is a box of the session's message boxes: Yes and No with
// No the default, answered from the loop after the user's key.
TEST(DialogPrintReports, TheQuestionBeforeClosingIsABoxWithNoAsItsDefault)
{
  txtest::inChild([] {
    PrintSession s;
    Answers answers;
    {
      txtest::BoxAnswerer no("Zor Viewer", {XK_Return}, "print-busy-question");
      answers.prompt.reset(s.reports.ask(busy, &answers));
      // Not modal: the loop draws the box and hears the key.
      EXPECT_TRUE(runUntil([&] { return !answers.got.empty(); }));
      EXPECT_TRUE(no.answered());
      EXPECT_EQ(s.window.xWindow, no.transientFor);
    }
    EXPECT_EQ(std::vector<bool>{false}, answers.got);
    EXPECT_EQ(0, PrintSession::boxes());
    {
      txtest::BoxAnswerer yes("Zor Viewer", {XK_Tab, XK_Return});
      answers.prompt.reset(s.reports.ask(busy, &answers));
      EXPECT_TRUE(runUntil([&] { return answers.got.size() == 2; }));
      EXPECT_TRUE(yes.answered());
    }
    EXPECT_EQ((std::vector<bool>{false, true}), answers.got);
    // A question dropped unanswered closes its box and says nothing.
    answers.prompt.reset(s.reports.ask(busy, &answers));
    EXPECT_EQ(1, PrintSession::boxes());
    answers.prompt.reset();
    EXPECT_EQ(0, PrintSession::boxes());
    txtest::pump();
    EXPECT_EQ(2u, answers.got.size());
  });
}

TEST(DialogPrintReports, WithoutMessageBoxesTheQuestionTakesTheLogsWay)
{
  txtest::inChild([] {
    plat::TimerManager timers;
    print::DialogPrintReports reports(nullptr, nullptr);
    Answers answers;
    answers.prompt.reset(reports.ask(busy, &answers));
    EXPECT_TRUE(runUntil([&] { return !answers.got.empty(); }));
    EXPECT_EQ(std::vector<bool>{true}, answers.got);
  });
}
