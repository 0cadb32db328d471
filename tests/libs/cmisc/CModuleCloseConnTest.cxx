/*
 * Checks the two ways to close a connection from the menus: the toolbar button asks for
 * confirmation in a message box, the F8 entry does not. The session's sessionEndedTimer serves as
 * the sign that closing was requested.
 */
#include "libs/cmisc/CModuleCloseConn.h"

#include "lib2/mui/MuButtonBar.h"
#include "libs/cmisc/CModuleMsgBox.h"
#include "tests/libs/cmisc/ModuleFixture.h"

#include <string>

namespace {

  class CModuleCloseConn : public cmisctest::ModuleTest {
  protected:
    // Answers the box by notifying its button as activated, then runs the timers so that the
    // answer takes effect. A failed ASSERT here leaves only this helper; the calling test goes on.
    void answer(bool yes) {
      fake::Dialog* box = shownDialog("messagebox");
      ASSERT_NE(box, nullptr);
      mui::MuElement* button = box->findChild(yes ? "main.buttons.yes" : "main.buttons.no");
      ASSERT_NE(button, nullptr);
      button->notify(button, mui::MuElement::Activated);
      runTimers();
    }
    cmisc::CModuleMsgBox msgBox{&session};
  };

}

TEST_F(CModuleCloseConn, TheToolbarAsksFirstAndTheF8MenuClosesAtOnce) {
  auto* module = new cmisc::CModuleCloseConn(&session, &msgBox);
  session.addModule(module, true);

  static_cast<ui::MenuProxy::Item*>(module->toolbarEntry)->activated(nullptr);
  EXPECT_FALSE(session.sessionEndedTimer.isRunning());
  fake::Dialog* box = shownDialog("messagebox");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(std::string(box->findChild("main.frame.split.info.msg")->dumpState().str())
              .find("Are you sure you want to disconnect?"), std::string::npos);
  answer(false);
  EXPECT_FALSE(session.sessionEndedTimer.isRunning());
  // After a refusal the module holds no box, so the button can ask again.
  EXPECT_EQ(module->shown(), nullptr);

  static_cast<ui::MenuProxy::Item*>(module->toolbarEntry)->activated(nullptr);
  answer(true);
  EXPECT_TRUE(session.sessionEndedTimer.isRunning());
  // Stopped so that the next check cannot pass on the earlier request.
  session.sessionEndedTimer.stop();

  static_cast<ui::MenuProxy::Item*>(module->f8Entry)->activated(nullptr);
  EXPECT_EQ(shownDialog("messagebox"), nullptr);
  EXPECT_TRUE(session.sessionEndedTimer.isRunning());
  session.sessionEndedTimer.stop();
  session.addModule(module, false);
  delete module;
}
