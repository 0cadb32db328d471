/*
 * Checks the key events that the key-combination modules send to the server, as recorded by the
 * fixture, and the checked state of their entries.
 */
#include "libs/cmisc/CModuleKeyCombo.h"

#include "tests/libs/cmisc/ModuleFixture.h"

#include <vector>

namespace {
  using Key = zortest::InputRecorder::Key;
  class CModuleKeyCombo : public cmisctest::ModuleTest {};
}

TEST_F(CModuleKeyCombo, CtrlAltDelPressesInOrderAndReleasesInReverse) {
  cmisc::CModuleSendCad cad(&session);
  cad.activated(cad.toolbarEntry);
  // The modifiers are held until the last key is up again, so the combination arrives complete.
  std::vector<Key> expected = {{0xffe3, true}, {0xffe9, true}, {0xffff, true},
                               {0xffff, false}, {0xffe9, false}, {0xffe3, false}};
  EXPECT_EQ(sent.keys, expected);
  // A full combination leaves nothing held, so the entry does not stay checked.
  EXPECT_FALSE(cad.toolbarEntry->isChecked());
}

TEST_F(CModuleKeyCombo, TheCtrlEntryLatchesAndIsCheckedInBetween) {
  cmisc::CModuleKeyCtrl ctrl(&session);
  EXPECT_EQ(ctrl.toolbarEntry, nullptr);
  ctrl.activated(ctrl.f8Entry);
  EXPECT_EQ(sent.keys, (std::vector<Key>{{0xffe3, true}}));
  EXPECT_TRUE(ctrl.f8Entry->isChecked());
  EXPECT_TRUE(ctrl.keyLatched());
  ctrl.activated(ctrl.f8Entry);
  // The recorder keeps earlier events, so the press is listed again before the release.
  EXPECT_EQ(sent.keys, (std::vector<Key>{{0xffe3, true}, {0xffe3, false}}));
  EXPECT_FALSE(ctrl.f8Entry->isChecked());
  EXPECT_FALSE(ctrl.keyLatched());
}
