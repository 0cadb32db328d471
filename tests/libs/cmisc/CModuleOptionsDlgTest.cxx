/*
 * Checks that the options module puts one entry in the toolbar and one in the session's menu, and
 * that choosing the menu entry opens the options dialog and asks the desktop to leave full screen.
 * The dialog and both entries must go when the module is destroyed.
 */
#include "libs/cmisc/CModuleOptionsDlg.h"
#include "tests/libs/vwr/SessionMenuText.h"

#include "lib2/mui/MuDialog.h"
#include "lib2/mui/Mui.h"
#include "libs/vwr/CDesktop.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"
#include "tests/libs/cmisc/OptionsFixture.h"

#include <gtest/gtest.h>

namespace {

  struct Owner : vwr::CSessionCallback {
    void sessionEnded(vwr::CSession*) override {}
  };

  struct Desktop : vwr::CDesktop {
    void requestExitFullScreen() override { exits++; }
    bool resize(const rfb::Point&) override { return true; }
    rfb::PixelFormat getNativePixelFormat() override { return rfb::PixelFormat(); }
    void setPixelFormat(const rfb::PixelFormat&) override {}
    int exits = 0;
  };

  class CModuleOptionsDlgTest : public optionstest::Test {
  protected:
    CModuleOptionsDlgTest() : session(&owner, &desktop, &options) {}
    // Counts the open dialogs named "options" in the global list, leaving out the one the base
    // fixture owns. The loop variable hides that member, hence this->d.
    int optionsDialogs() {
      int n = 0;
      for (mui::MuDialog* d : mui::Mui::instance()->dialogs())
        n += d != this->d.getDialog() && std::string(d->getName()) == "options";
      return n;
    }

    // The callback and the desktop are declared before the session, which holds their addresses,
    // so they outlive it.
    Owner owner;
    Desktop desktop;
    vwr::CSession session;
  };

  TEST_F(CModuleOptionsDlgTest, TheToolbarAndTheMenuOpenOneDialogLeavingFullScreen) {
    {
      // The inner block destroys the module while the session, its toolbar and its menu live on to
      // be checked.
      cmisc::CModuleOptionsDlg module(&session);
      ASSERT_EQ(1u, session.toolbar->proxy.getItems().size());
      const ui::MenuProxy::Item* button = vwrtest::entry(session.toolbar->proxy.getItems()[0]);
      EXPECT_STREQ("Options", button->getText());
      EXPECT_STREQ("options", button->getImage());
      ASSERT_EQ(1u, session.f8Menu->proxy.getItems().size());
      ui::MenuProxy::Item* item = vwrtest::entry(session.f8Menu->proxy.getItems()[0]);
      EXPECT_STREQ("&Options...", item->getText());
      vwrtest::choose(item);
      // The second choice asks to leave full screen again, making two requests, but brings up the
      // same dialog, so the count stays at one.
      vwrtest::choose(item);
      EXPECT_EQ(2, desktop.exits);
      EXPECT_EQ(1, optionsDialogs());
      EXPECT_TRUE(module.getController()->getDialog()->getDialog()->isShown());
    }
    EXPECT_EQ(0, optionsDialogs());
    EXPECT_TRUE(session.toolbar->proxy.getItems().empty());
    EXPECT_TRUE(session.f8Menu->proxy.getItems().empty());
  }

}
