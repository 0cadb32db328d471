/*
 * Checks the reports used when nobody can be asked: progress is accepted, and a question is
 * answered yes from a timer, not during ask().
 */
#include "libs/print/LogPrintReports.h"

#include "lib1/plat/TimerManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

  struct Answers : print::PrintReports::PromptCallback {
    void promptAnswered(bool yes) override { got.push_back(yes); }
    std::vector<bool> got;
  };

}

TEST(LogPrintReports, NothingIsCancelledAndQuestionsAreAnsweredYesLater) {
  plat::TimerManager timers(true);
  print::LogPrintReports reports;
  EXPECT_TRUE(reports.setProgress(0));
  EXPECT_TRUE(reports.setProgress(100));
  Answers answers;
  std::unique_ptr<print::PrintReports::Prompt> asked(reports.ask("Quit?", &answers));
  std::unique_ptr<print::PrintReports::Prompt> dropped(reports.ask("Quit?", &answers));
  EXPECT_TRUE(answers.got.empty());
  // Destroying a prompt before the timers run withdraws its question, so two questions bring only
  // one answer.
  dropped.reset();
  timers.processTimers();
  EXPECT_EQ(std::vector<bool>{true}, answers.got);
}
