#include "libs/cmisc/CModuleOptionsDlg.h"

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
    void resize(const rfb::Point&) override {}
    rfb::PixelFormat getNativePixelFormat() override { return rfb::PixelFormat(); }
    void setPixelFormat(const rfb::PixelFormat&) override {}
    int exits = 0;
  };

  class CModuleOptionsDlgTest : public optionstest::Test {
  protected:
    CModuleOptionsDlgTest() : session(&owner, &desktop, &options) {}
    int optionsDialogs() {
      int n = 0;
      for (mui::MuDialog* d : mui::Mui::instance()->dialogs())
        n += d != this->d.getDialog() && std::string(d->getName()) == "options";
      return n;
    }

    Owner owner;
    Desktop desktop;
    vwr::CSession session;
  };

  TEST_F(CModuleOptionsDlgTest, TheToolbarAndTheMenuOpenOneDialogLeavingFullScreen) {
    {
      cmisc::CModuleOptionsDlg module(&session);
      ASSERT_EQ(1u, session.toolbar->entries().size());
      const vwr::MenuEntry* button = session.toolbar->entries()[0].get();
      EXPECT_EQ(1, button->group);
      EXPECT_STREQ("Options", button->text);
      EXPECT_STREQ("options", button->image);
      ASSERT_EQ(1u, session.f8Menu->entries().size());
      vwr::MenuEntry* item = session.f8Menu->entries()[0].get();
      EXPECT_EQ(4, item->group);
      EXPECT_STREQ("&Options...", item->text);
      item->activate();
      item->activate();
      EXPECT_EQ(2, desktop.exits);
      EXPECT_EQ(1, optionsDialogs());
      EXPECT_TRUE(module.getController()->getDialog()->getDialog()->isShown());
    }
    EXPECT_EQ(0, optionsDialogs());
    EXPECT_TRUE(session.toolbar->entries().empty());
    EXPECT_TRUE(session.f8Menu->entries().empty());
  }

}
