/*
 * Turns one menu or toolbar action into key events for the session. A plain combination presses
 * and releases within the same action, while a latching one alternates between the two, with the
 * latched flag telling which half is due. The derived modules choose the keys and the menu
 * entries.
 */
#include "libs/cmisc/CModuleKeyCombo.h"

#include "libs/vwr/CSession.h"

namespace cmisc {

  namespace {
    const uint32_t controlL = 0xffe3, altL = 0xffe9, deleteKey = 0xffff;
  }

  CModuleKeyCombo::CModuleKeyCombo(vwr::CSession* session, std::vector<uint32_t> keys,
                                   bool latching)
    : CModuleCommand(session), keys(std::move(keys)), latching(latching) {}

  void CModuleKeyCombo::menuAction(ui::Menu::Item*) {
    // The session heads its input chain, so the keys pass the same filters
    // as local presses.
    if (!latching || !latched)
      for (uint32_t key : keys)
        session->keyEvent(key, true);
    // Ctrl, Alt, Delete is released as Delete, Alt, Ctrl, so the modifiers are still down when
    // Delete comes up.
    if (!latching || latched)
      for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        session->keyEvent(*key, false);
    if (latching) {
      // Flipped after both tests above, which need the old value; flipped between them, one action
      // would press and release at once.
      latched = !latched;
      setChecked(latched);
    }
  }

  CModuleSendCad::CModuleSendCad(vwr::CSession* session)
    : CModuleKeyCombo(session, {controlL, altL, deleteKey}, false) {
    addToolbarEntry(1, "cmisc_sendcad_tb", "ctrlAltDel");
    addF8Entry(2, "cmisc_sendcad_f8menu");
  }

  CModuleKeyCtrl::CModuleKeyCtrl(vwr::CSession* session)
    : CModuleKeyCombo(session, {controlL}, true) {
    addF8Entry(2, "cmisc_keyctrl_f8menu");
  }

  CModuleKeyAlt::CModuleKeyAlt(vwr::CSession* session)
    : CModuleKeyCombo(session, {altL}, true) {
    addF8Entry(2, "cmisc_keyalt_f8menu");
  }

}
