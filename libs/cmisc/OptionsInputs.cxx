/*
 * Builds the inputs page, where one summary choice stands above a group of check boxes. Influence
 * runs both ways: choosing on or off sets the unlocked members, and a change to a member has the
 * summary worked out again. Check boxes made through the constructor's helper appear only when the
 * configuration has their parameter. The menu key choice is built by a free function and stays
 * outside the summary.
 */
#include "libs/cmisc/OptionsInputs.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/DString.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuLayout.h"
#include "libs/cmisc/OptionsMessages.h"

#include <map>

namespace cmisc {

  namespace {

    const OptionsMessageCatalogue texts;

    const char* tr(const char* key) { return LOC_TRANSLATE(key); }

    // Serve both as the state of a member and as the item numbers of the summary choice.
    enum { allOn = 0, allOff = 1, mixed = 2 };

  }

  OptionsInputs::OptionsInputs(mui::MuConfigDialog* dialog, plat::Configuration* conf_)
    : MuConfigSection(dialog, nullptr, "inputs", tr("cmisc_optionsinputs_title"), 50), conf(conf_) {
    inputs = mui::MuChoice::create(layout, "inputs", tr("cmisc_optionsinputs_inputs"));
    inputs->setTooltip(tr("cmisc_optionsinputs_inputs_tip"));
    // ShareFiles and EnableChat come with their features.
    auto member = [this](const char* name, const char* key) {
      if (conf->find(name)) members.push_back(addCheck(name, tr(key)));
    };
    member("SendKeyEvents", "cmisc_optionsinputs_enable_keyboard");
    member("SendPointerEvents", "cmisc_optionsinputs_enable_mouse");
    mui::MuCheck* rate = mui::addParameterCheck(layout, &sync, "PointerEventInterval",
                                                tr("cmisc_optionsinputs_rate_limit_mouse_moves"),
                                                tr("cmisc_optionsinputs_rate_limit_mouse_moves_tip"),
                                                "SendPointerEvents", false);
    sync.addSync(new mui::MuSyncCheck(rate, "PointerEventInterval", "200", "0"));
    mui::MuCheck* clipboard =
      mui::MuCheck::create(layout, "shareclipboard", tr("cmisc_optionsinputs_share_clipboard"));
    clipboard->setTooltip(tr("cmisc_optionsinputs_share_clipboard_tip"));
    auto group = mui::MuSyncCheckMulti::create(clipboard);
    // One check box governs both clipboard parameters, so it counts as a single member.
    for (const char* name : {"ServerCutText", "ClientCutText"})
      group->addCheck(group, new mui::MuEnablerBool(name, false), "1", "0", true, true, false, false);
    group->registerWith(&sync);
    members.push_back(clipboard);
    member("ShareFiles", "cmisc_optionsinputs_enable_file_transfer");
    member("EnableChat", "cmisc_optionsinputs_enable_chat");
    if (conf->find("MenuKey")) addMenuKeyChoice(layout, &sync, &menuKey);
  }

  // Folds the members into one state. With on, off, on the state goes from -1 to allOn, then to
  // mixed, and stays there, since no later member can undo it.
  void OptionsInputs::updateInputsChoice() {
    int state = -1;
    bool locked = true;
    for (mui::MuCheck* m : members) {
      int own = m->isIndeterminate() ? mixed : m->isChecked() ? allOn : allOff;
      state = state < 0 || state == own ? own : mixed;
      locked = locked && m->isLocked();
    }
    // Without members the choice reads as enabled and stays unlocked.
    if (state < 0) state = allOn;
    inputs->setLocked(locked && !members.empty());
    inputs->clear();
    inputs->setItem(allOn, tr("cmisc_optionsinputs_inputs_enabled"));
    inputs->setItem(allOff, tr("cmisc_optionsinputs_inputs_disabled"));
    // The custom item exists only in the mixed state, so otherwise it cannot be picked.
    if (state == mixed) inputs->setItem(mixed, tr("cmisc_optionsinputs_inputs_custom"));
    inputs->setSelected(state);
  }

  void OptionsInputs::refresh() {
    MuConfigSection::refresh();
    updateInputsChoice();
  }

  void OptionsInputs::changed(mui::MuElement* element) {
    MuConfigSection::changed(element);
    if (element == inputs) {
      int chosen = inputs->getSelected();
      if (chosen == allOn || chosen == allOff) {
        for (mui::MuCheck* m : members) {
          if (m->isLocked()) continue;
          m->setChecked(chosen == allOn);
          // Passes the new mark on to the working configuration, if there is one.
          if (plat::Configuration* working = configuration()) sync.controlChanged(working, m);
        }
      }
    }
    // Runs after the members are set: if a locked one kept the opposite value, the choice falls
    // back to custom. The menu key is no member, so it is left out.
    if (element != menuKey) updateInputsChoice();
  }

  void addMenuKeyChoice(mui::MuContainer* parent, mui::MuConfigSync* configSync,
                        mui::MuChoice** choice) {
    mui::MuChoice* c = mui::MuChoice::create(parent, "menukey", tr("cmisc_optionsinputs_menu_key"));
    c->setTooltip(tr("cmisc_optionsinputs_menu_key_tip"));
    std::map<int, plat::DString> keys;
    std::map<int, const char*> mapping{{0, ""}};
    c->setItem(0, tr("cmisc_optionsinputs_menu_key_none"));
    for (int n = 1; n <= 12; n++) {
      // The number n is the item number, and its name is both label and mapped text: 5 gives F5.
      // Item 0 is the none entry.
      keys[n] = plat::DString(plat::DString::Fmt(), "F%d", n);
      c->setItem(n, keys[n].str());
      mapping[n] = keys[n].str();
    }
    configSync->addSync(new mui::MuSyncChoiceMapped(c, "MenuKey", mapping));
    *choice = c;
  }

}
