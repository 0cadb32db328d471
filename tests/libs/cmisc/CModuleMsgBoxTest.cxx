/*
 * Checks that a message box gives its answer later, from the event loop, to the callback it was
 * shown with. Each test shows boxes through the module, presses a button or closes the window, and
 * then runs the timers, which is when msgBoxDone is called. The caller owns the box, and deleting
 * it before the timers run drops the answer.
 */
#include "libs/cmisc/CModuleMsgBox.h"

#include "lib2/mui/MuButtonBar.h"
#include "tests/libs/cmisc/ModuleFixture.h"

#include <memory>
#include <vector>

namespace {

  struct Answers : cmisc::MsgBox::Callback {
    // Keeps each answer in order, so a box that answered twice would show up as an extra element.
    std::vector<bool> got;
    std::unique_ptr<cmisc::MsgBox::Dialog> box;
    void msgBoxDone(bool yes) override {
      got.push_back(yes);
      box.reset();  // the owner may delete the box inside its answer
    }
  };

  // Notifies the button as a click would. The id must belong to a button this box was made with.
  void press(cmisc::MsgBox::Dialog* box, int id) {
    auto* impl = static_cast<cmisc::CModuleMsgBox::DialogImpl*>(box);
    mui::MuElement* button = impl->box.getBar()->findButton(id);
    button->notify(button, mui::MuElement::Activated);
  }

  class CModuleMsgBox : public cmisctest::ModuleTest {};

}

TEST_F(CModuleMsgBox, TwoBoxesAnswerTheirOwnCallbacksFromTheLoop) {
  cmisc::CModuleMsgBox module(&session);
  Answers first, second;
  first.box.reset(module.show(&first, "one", mui::MuMessageBox::OkOnly, nullptr));
  second.box.reset(module.show(&second, "two", mui::MuMessageBox::YesNo | mui::MuMessageBox::Question,
                               "Question"));
  // Each box first takes the window out of full screen.
  EXPECT_EQ(desktop.exitRequests, 2);
  EXPECT_TRUE(first.box && second.box);

  // Pressed in the opposite order to showing, so a mix-up of the callbacks would swap true and
  // false.
  press(second.box.get(), mui::MuButtonBar::No);
  press(first.box.get(), mui::MuButtonBar::Ok);
  EXPECT_TRUE(first.got.empty() && second.got.empty());
  runTimers();
  EXPECT_EQ(first.got, std::vector<bool>{true});
  EXPECT_EQ(second.got, std::vector<bool>{false});
  EXPECT_FALSE(first.box || second.box);
}

TEST_F(CModuleMsgBox, ABoxDeletedBeforeItsAnswerReportsNothing) {
  cmisc::CModuleMsgBox module(&session);
  Answers answers;
  answers.box.reset(module.show(&answers, "gone", mui::MuMessageBox::OkCancel, nullptr));
  press(answers.box.get(), mui::MuButtonBar::Ok);
  // The press is already waiting for the loop at this point.
  answers.box.reset();
  runTimers();
  EXPECT_TRUE(answers.got.empty());
}

TEST_F(CModuleMsgBox, ClosingTheWindowCountsAsCancel) {
  cmisc::CModuleMsgBox module(&session);
  Answers answers;
  answers.box.reset(module.show(&answers, "close", mui::MuMessageBox::OkCancel, nullptr));
  auto* impl = static_cast<cmisc::CModuleMsgBox::DialogImpl*>(answers.box.get());
  impl->box.getDialog()->close();
  runTimers();
  EXPECT_EQ(answers.got, std::vector<bool>{false});
}
