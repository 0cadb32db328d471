/*
 * Checks that the full-screen option and the module's two entries stay in step, whichever entry is
 * used to switch.
 */
#include "libs/cmisc/CModuleFullScreen.h"

#include "libs/cmisc/Messages.h"
#include "tests/libs/cmisc/ModuleFixture.h"

namespace {
  class CModuleFullScreen : public cmisctest::ModuleTest {};
}

TEST_F(CModuleFullScreen, EitherEntrySwitchesAndBothShowTheMode) {
  // The entry texts compared below come from the registered translations.
  cmisc::registerTranslations();
  auto* module = new cmisc::CModuleFullScreen(&session);
  session.addModule(module, true);
  // Read afresh each time, since the text changes with the mode.
  auto text = [&] {
    return std::string(static_cast<ui::MenuProxy::Item*>(module->toolbarEntry)->getText());
  };
  EXPECT_EQ(text(), "Full screen mode");
  module->activated(module->f8Entry);
  EXPECT_TRUE(session.options.fullScreen);
  // The switch is stored with the priority of a user preference.
  EXPECT_EQ(session.options.fullScreen.getPriority(), plat::PreferencePriority);
  EXPECT_TRUE(module->toolbarEntry->isChecked() && module->f8Entry->isChecked());
  EXPECT_EQ(text(), "Exit full screen mode");
  module->activated(module->toolbarEntry);
  EXPECT_FALSE(session.options.fullScreen);
  EXPECT_EQ(text(), "Full screen mode");
  EXPECT_FALSE(module->f8Entry->isChecked());
  session.addModule(module, false);
  delete module;
}
