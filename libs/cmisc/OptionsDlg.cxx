/*
 * Runs the frame that swaps between a basic and an advanced set of pages. show() records the mode
 * and lets the callback add the pages; a click on a switch button flips the mode, drops the pages
 * and has the callback add the other set. updatePolicyInfo() decides from the mode and the
 * configuration which switch button can be seen.
 */
#include "libs/cmisc/OptionsDlg.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib2/mui/MuButton.h"
#include "lib2/mui/MuButtonBar.h"
#include "lib2/mui/MuDialog.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuLoggingSection.h"
#include "libs/cmisc/OptionsMessages.h"

namespace cmisc {

  namespace {

    const OptionsMessageCatalogue texts;

    const char* tr(const char* key) { return LOC_TRANSLATE(key); }

  }

  OptionsDlg::OptionsDlg(Callback* callback_, const char* name, const char* title, mui::MuSize size,
                         void* parentNative, uint32_t flags)
    : MuConfigDialog(name, title, size, nullptr, parentNative, true, flags), callback(callback_) {
    mui::MuButtonBar* bar = getButtonBar();
    basicButton = bar->addButton(mui::MuButtonBar::Custom, "basic", tr("cmisc_optionsdlg_switch_basic"));
    advancedButton =
      bar->addButton(mui::MuButtonBar::Custom, "advanced", tr("cmisc_optionsdlg_switch_advanced"));
    bar->findButton(mui::MuButtonBar::Apply)->setShown(false);
  }

  void OptionsDlg::show(bool advanced_, bool modeLocked_) {
    // Both fields are set first because updatePolicyInfo() reads them below.
    advanced = advanced_;
    modeLocked = modeLocked_;
    callback->addSections(advanced);
    updatePolicyInfo();
    MuConfigDialog::show(nullptr);
  }

  void OptionsDlg::updatePolicyInfo() {
    MuConfigDialog::updatePolicyInfo();
    plat::ConfigParameter* hide = plat::Configuration::global()->find("DisableOptionsModeSwitch");
    // A missing parameter counts as not hiding. When switching is allowed, exactly one button
    // shows: in advanced mode the one leading back to basic.
    bool switchable = !(hide && hide->getInt()) && !modeLocked;
    basicButton->setShown(switchable && advanced);
    advancedButton->setShown(switchable && !advanced);
  }

  bool OptionsDlg::validateSections() {
    if (!MuConfigDialog::validateSections()) return false;
    // The basic view has no logging page, yet a place typed on the Expert
    // page before switching is refused as there.
    return advanced || mui::MuLoggingSection::validatePaths(this);
  }

  void OptionsDlg::activated(mui::MuElement* element) {
    if (element == basicButton || element == advancedButton) {
      // The edits live in the working configuration, so they survive.
      advanced = !advanced;
      // The old pages go before the new ones come, and the layout is redone last, once pages and
      // buttons are settled.
      removeAllSections();
      callback->addSections(advanced);
      updatePolicyInfo();
      getDialog()->updateLayout();
    }
    MuConfigDialog::activated(element);
  }

}
