/*
 * Builds the basic page's controls and keeps them in step with the connection options. refresh
 * carries option values into the controls, and changed carries a user's edit back. Both call the
 * base class first, then work on the scaling value inherited from it. The page has fewer controls
 * than the options have states, so several settings fold into one box.
 */
#include "libs/cmisc/OptionsBasic.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuLayout.h"
#include "libs/cmisc/OptionsInputs.h"
#include "libs/cmisc/OptionsMessages.h"
#include "libs/vwr/CConnOptions.h"

namespace cmisc {

  namespace {

    const OptionsMessageCatalogue texts;

    const char* tr(const char* key) { return LOC_TRANSLATE(key); }

    // Zero in all of these is view-only; those a feature has not added are
    // left out.
    const char* const inputParameters[] = {"SendKeyEvents", "SendPointerEvents", "ServerCutText",
                                           "ClientCutText", "ShareFiles", "EnableChat"};


  }

  OptionsBasic::OptionsBasic(mui::MuConfigDialog* dialog, vwr::CConnOptions* options)
    : OptionsDisplayBase(dialog, "basic", tr("cmisc_optionsbasic_title"), options) {
    mui::MuLayout* display = mui::addTitledFrame(layout, "display", tr("cmisc_optionsbasic_display"));
    window = mui::MuCheck::create(display, "window", tr("cmisc_optionsdisplay_scaling_win"));
    window->setTooltip(tr("cmisc_optionsdisplay_scaling_win_tip"));
    addDisplayControls(display);
    mui::MuLayout* inputs = mui::addTitledFrame(layout, "inputs", tr("cmisc_optionsbasic_inputs"));
    viewOnly = mui::MuCheck::create(inputs, "viewonly", tr("cmisc_optionsbasic_viewonly"));
    // Without a MenuKey option menuKey stays null, so callers of getMenuKey must allow for that.
    if (options->find("MenuKey")) addMenuKeyChoice(inputs, &sync, &menuKey);
  }

  void OptionsBasic::refresh() {
    OptionsDisplayBase::refresh();
    // Ticked means fit with the aspect kept; a custom size, or fit without the aspect, gives the
    // third state.
    if (scaling.mode == vwr::ScalingSetting::modeNone)
      window->setChecked(false);
    else if (scaling.mode == vwr::ScalingSetting::modeFit && scaling.keepAspect)
      window->setChecked(true);
    else
      window->setIndeterminate(true);
    window->setLocked(isPolicy("Scaling"));
    // One non-zero parameter is enough to clear the box: SendKeyEvents 0 with ShareFiles 1 shows
    // it unticked.
    bool off = true;
    for (const char* name : inputParameters)
      if (plat::ConfigParameter* p = options->find(name)) off = off && p->getInt() == 0;
    viewOnly->setChecked(off);
  }

  void OptionsBasic::changed(mui::MuElement* element) {
    OptionsDisplayBase::changed(element);
    // The third state is the program's, shown for a value this box cannot
    // express: it writes nothing.
    if (element == window && !window->isIndeterminate()) {
      scaling.mode = window->isChecked() ? vwr::ScalingSetting::modeFit : vwr::ScalingSetting::modeNone;
      scaling.keepAspect = true;
      storeScaling();
    } else if (element == viewOnly) {
      // Unticking writes 1 to each parameter found, so a mixture set earlier is not brought back.
      for (const char* name : inputParameters)
        if (plat::ConfigParameter* p = options->find(name))
          p->setInt(viewOnly->isChecked() ? 0 : 1, priority);
    }
  }

}
