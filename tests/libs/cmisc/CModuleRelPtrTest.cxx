#include "libs/cmisc/CModuleRelPtr.h"

#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/F8Menu.h"
#include "tests/lib2/ui/MenuFixture.h"
#include "tests/libs/cmisc/ModuleFixture.h"
#include "tests/libs/vwr/SessionHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

  // A session window that counts the pointer grabs let go.
  struct GrabbingDesktop : cmisctest::Desktop {
    void setPointerGrab(bool grab) override { releases += !grab; }
    int releases = 0;
  };

  // A live 4.1 session with the module, its F8 entry mirrored in a menu as
  // the user sees it.
  struct RelPtrSession : vwrtest::LiveSession {
    explicit RelPtrSession(const std::vector<std::string>& extensions)
      : vwrtest::LiveSession(config("RFB 004.001\n", extensions)) {
      session.desktop = &desktop;
      session.f8Menu->proxy.addTarget(&shown, nullptr);
      module = new cmisc::CModuleRelPtr(&session);
      session.addModule(module, true);
    }
    ~RelPtrSession() override {
      session.addModule(module, false);
      delete module;
      session.f8Menu->proxy.removeTarget(&shown);
      session.desktop = nullptr;
    }
    uitest::TextMenu::Item* entry() { return shown.at(0); }
    bool relative() { return session.options.relativePtr; }
    void choose() { static_cast<ui::MenuProxy::Item*>(module->f8Entry)->activated(nullptr); }

    GrabbingDesktop desktop;
    uitest::TextMenu shown;
    cmisc::CModuleRelPtr* module;
  };

  struct SingleMouse : RelPtrSession {
    SingleMouse() : RelPtrSession({"RelPtr", "VuzArede"}) {}
  };

  struct NoRelPtr : RelPtrSession {
    NoRelPtr() : RelPtrSession({}) {}
  };

}

TEST_F(SingleMouse, TheEntryFollowsTheModeEitherSideSets) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return entry()->enabled; }));
  EXPECT_EQ("Single Mouse Mode (&P)", entry()->text);
  EXPECT_FALSE(entry()->checked);

  choose();
  EXPECT_TRUE(relative());
  EXPECT_TRUE(entry()->checked);
  EXPECT_EQ(0, desktop.releases);

  // The server switches it off by its control message, then by taking
  // the extension back: each time the entry clears and the grab goes.
  server.sendExtensionMessage("RelPtrCtrl", {0});
  ASSERT_TRUE(pumpUntil([&] { return !entry()->checked; }));
  EXPECT_FALSE(relative());
  EXPECT_EQ(1, desktop.releases);

  server.sendExtensionMessage("RelPtrCtrl", {1});
  ASSERT_TRUE(pumpUntil([&] { return entry()->checked; }));
  EXPECT_TRUE(relative());
  server.sendExtensionEnable("RelPtr", false);
  ASSERT_TRUE(pumpUntil([&] { return !entry()->checked; }));
  EXPECT_FALSE(relative());
  EXPECT_EQ(2, desktop.releases);
}

TEST_F(NoRelPtr, AServerWithoutItLeavesTheEntryDisabledAndTheModeOff) {
  session.options.relativePtr.setValue(true, plat::PreferencePriority);
  start();
  ASSERT_TRUE(pumpUntil([&] { return !relative(); }));
  EXPECT_EQ("Relative &Pointer Motion", entry()->text);
  EXPECT_FALSE(entry()->enabled);
  EXPECT_FALSE(entry()->checked);
}
