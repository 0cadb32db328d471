/*
 * Builds and runs the display controls that option pages share, and carries the scaling setting
 * between its text form and the parsed member. A derived page calls addDisplayControls() to create
 * the controls; from then on refresh() loads the slider from the options and changed() writes its
 * moves back. The slider's level is read and set through CConnOptions as a whole, and the text
 * below it is brought up to date after each load or change.
 */
#include "libs/cmisc/OptionsDisplayBase.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/ConfigParameter.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuSlider.h"
#include "lib2/mui/MuStatic.h"
#include "libs/cmisc/OptionsMessages.h"
#include "libs/vwr/CConnOptions.h"

namespace cmisc {

  namespace {

    const OptionsMessageCatalogue texts;

    const char* tr(const char* key) { return LOC_TRANSLATE(key); }

    // Indexed by the slider value, so it needs maxLevel + 1 entries: level 0 takes the first key
    // and level 5 the sixth.
    const char* const qualityKeys[] = {
      "cmisc_optionsdisplay_quality_8",
      "cmisc_optionsdisplay_quality_64",
      "cmisc_optionsdisplay_quality_hundreds",
      "cmisc_optionsdisplay_quality_all_max_comp",
      "cmisc_optionsdisplay_quality_all_med_comp",
      "cmisc_optionsdisplay_quality_all_min_comp",
    };
    const int maxLevel = 5;

  }

  OptionsDisplayBase::OptionsDisplayBase(mui::MuConfigDialog* dialog, const char* name,
                                         const char* title, vwr::CConnOptions* options_)
    : MuConfigSection(dialog, nullptr, name, title, 50), options(options_) {}

  bool OptionsDisplayBase::isPolicy(const char* name) {
    return options->get(name)->isLockedByPolicy();
  }

  // The counterpart of the parse in refresh(): the text written here is what the next refresh()
  // reads.
  void OptionsDisplayBase::storeScaling() {
    options->get("Scaling")->setParam(scaling.toString(), priority);
  }

  // Must run before refresh(), which uses slider and qualityInfo unchecked; both are null until
  // here.
  void OptionsDisplayBase::addDisplayControls(mui::MuContainer* parent) {
    mui::addParameterCheck(parent, &sync, "FullScreen", tr("cmisc_optionsdisplay_full_screen"),
                           tr("vwr_desc_fullscreen"), nullptr, true);
    if (options->find("EnableToolbar")) addCheck("EnableToolbar", tr("cmisc_optionsdisplay_enable_toolbar"));
    autoSelect = mui::addParameterCheck(parent, &sync, "AutoSelect",
                                        tr("cmisc_optionsdisplay_adapt_to_network"),
                                        tr("vwr_desc_autoselect"), nullptr, true);
    auto* quality = mui::MuLayout::create(parent, "quality", mui::MuLayout::Horizontal);
    mui::MuStatic::create(quality, "spacer", nullptr);
    auto* minLabel = mui::MuStatic::create(quality, "minlabel", tr("cmisc_optionsdisplay_quality_min"),
                                           mui::MuStatic::Detail);
    slider = mui::MuSlider::create(quality, "slider", 0);
    slider->setRange(0, maxLevel);
    quality->setChildPolicy(slider, mui::MuLayout::Stretch, 1);
    auto* maxLabel = mui::MuStatic::create(quality, "maxlabel", tr("cmisc_optionsdisplay_quality_max"),
                                           mui::MuStatic::Detail);
    qualityInfo = mui::MuStatic::create(parent, "qualityinfo", " ", mui::MuStatic::CenteredText);
    // Captions, slider and text get the same condition, so that they change state together.
    for (mui::MuElement* e : {static_cast<mui::MuElement*>(minLabel), static_cast<mui::MuElement*>(slider),
                              static_cast<mui::MuElement*>(maxLabel),
                              static_cast<mui::MuElement*>(qualityInfo)})
      sync.addEnabler(e, new mui::MuEnablerBool("AutoSelect", true));
  }

  // A level outside 0 to 5 leaves the former text standing instead of indexing past the keys.
  void OptionsDisplayBase::showQuality() {
    int level = slider->getValue();
    if (level >= 0 && level <= maxLevel) qualityInfo->setText(tr(qualityKeys[level]));
  }

  void OptionsDisplayBase::changed(mui::MuElement* element) {
    MuConfigSection::changed(element);
    if (element == autoSelect) {
      if (autoSelect->isChecked()) {
        // Both parameters are written first, so that the slider then shows the level they amount
        // to. Clearing the check leaves them as they are.
        options->get("ColorLevel")->setParam("pal8", priority);
        options->get("PreferredEncoding")->setParam("ZRLE", priority);
        slider->setValue(options->getQualityLevel());
      }
    } else if (element == slider) {
      options->setQualityLevel(slider->getValue(), priority);
    } else {
      return;
    }
    showQuality();
  }

  void OptionsDisplayBase::refresh() {
    MuConfigSection::refresh();
    scaling.parse(options->get("Scaling")->getValueStr());
    slider->setValue(options->getQualityLevel());
    // One locked parameter is enough to lock the slider.
    slider->setLocked(isPolicy("ColorLevel") || isPolicy("PreferredEncoding"));
    showQuality();
  }

}
