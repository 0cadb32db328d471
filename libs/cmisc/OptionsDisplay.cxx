/*
 * Runs the full display page, where scaling is none, fit to the window, or a custom size in pixels
 * or percent. The inherited scaling value is the state everything shares: refresh copies it into
 * the controls, while changed updates it from one control, stores it and then adjusts which
 * controls are enabled. Width and height are linked through scaling.update, so an edit of one
 * field can rewrite the other.
 */
#include "libs/cmisc/OptionsDisplay.h"

#include "lib1/loc/Localize.h"
#include "lib1/plat/DString.h"
#include "lib2/mui/MuCheck.h"
#include "lib2/mui/MuChoice.h"
#include "lib2/mui/MuFrame.h"
#include "lib2/mui/MuLayout.h"
#include "lib2/mui/MuStatic.h"
#include "lib2/mui/Mui.h"
#include "lib2/qnutil/ProductInfo.h"
#include "libs/cmisc/OptionsMessages.h"
#include "libs/vwr/CConnOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace cmisc {

  namespace {

    const OptionsMessageCatalogue texts;

    const char* tr(const char* key) { return LOC_TRANSLATE(key); }


    // A whole decimal number, or false (an empty field included).
    bool wholeNumber(const char* text, int* value) {
      // strtol gives 0 for an empty string without marking an error, so that case is refused
      // beforehand. On any failure *value is left untouched.
      if (!text || !*text) return false;
      char* end = nullptr;
      // strtol reports overflow through errno but does not clear it on success, so an old error
      // would otherwise refuse a good number.
      errno = 0;
      long v = strtol(text, &end, 10);
      // "12a" fails because end stops at the a. 3000000000 fits a 64-bit long and fails the
      // INT_MAX test; with a 32-bit long it fails through errno.
      if (*end || errno || v < 0 || v > INT_MAX) return false;
      *value = static_cast<int>(v);
      return true;
    }

  }

  OptionsDisplay::OptionsDisplay(mui::MuConfigDialog* dialog, vwr::CConnOptions* options,
                                 const rfb::Point& desktopSize)
    : OptionsDisplayBase(dialog, "display", tr("cmisc_optionsdisplay_title"), options) {
    // The desktop size is put into scaling here, ahead of any refresh or edit that works with it.
    scaling.desktopWidth = desktopSize.x;
    scaling.desktopHeight = desktopSize.y;
    mui::MuLayout* box = mui::addTitledFrame(layout, "scaling", tr("cmisc_optionsdisplay_scaling"));
    none = mui::addKeyedRadio(box, "none", "cmisc_optionsdisplay_scaling_none", nullptr);
    window = mui::addKeyedRadio(box, "window", "cmisc_optionsdisplay_scaling_win", none);
    custom = mui::addKeyedRadio(box, "custom", "cmisc_optionsdisplay_scaling_custom", none);
    auto* size = mui::MuLayout::create(box, "customsize", mui::MuLayout::Horizontal);
    mui::addIndent(size);
    // This is 20 times ppmm, with the 4 rounding to nearest: a ppmm of 4 gives 644 / 8, cut to 80.
    int fieldWidth = (160 * qnutil::ppmm + 4) / 8;
    x = mui::MuEdit::create(size, "x", nullptr);
    x->setTooltip(tr("cmisc_optionsdisplay_scaling_custom_width_tip"));
    // Centred across the row, so that it stands on the edits' line of text.
    auto* by = mui::MuStatic::create(size, "by", tr("cmisc_optionsdisplay_scaling_custom_by"));
    size->setChildPolicy(by, mui::MuLayout::Preferred | mui::MuLayout::Centre, 0);
    y = mui::MuEdit::create(size, "y", nullptr);
    y->setTooltip(tr("cmisc_optionsdisplay_scaling_custom_height_tip"));
    for (mui::MuEdit* e : {x, y}) {
      e->setFilter(&wholeNumbers);
      size->setChildPolicy(e, mui::MuLayout::Fixed, fieldWidth);
    }
    units = mui::MuChoice::create(size, "units", nullptr);
    units->setTooltip(tr("cmisc_optionsdisplay_scaling_units_tip"));
    units->setItem(0, tr("cmisc_optionsdisplay_scaling_units_pixels"));
    units->setItem(1, tr("cmisc_optionsdisplay_scaling_units_percent"));
    preserveAspect = mui::MuCheck::create(box, "preserveaspect",
                                          tr("cmisc_optionsdisplay_scaling_preserve_aspect"));
    preserveAspect->setTooltip(tr("cmisc_optionsdisplay_scaling_preserve_aspect_tip"));
    addDisplayControls(layout);
  }

  // Zero is shown as an empty field. Since wholeNumber refuses empty text, clearing a field by
  // hand does not store a zero.
  void OptionsDisplay::showSize(mui::MuEdit* edit, int value) {
    plat::DString text;
    if (value != 0) text.appendFormat("%d", value);
    edit->setText(text.str());
  }

  // Goes by scaling.mode and not by the radios, so the mode must be up to date before this is
  // called. The aspect box applies to both fit and custom, the size fields to custom alone.
  void OptionsDisplay::enableScaling() {
    bool customised = scaling.mode == vwr::ScalingSetting::modeCustom;
    for (mui::MuElement* e : {static_cast<mui::MuElement*>(x), static_cast<mui::MuElement*>(y),
                              static_cast<mui::MuElement*>(units)})
      e->setEnabled(customised);
    preserveAspect->setEnabled(scaling.mode != vwr::ScalingSetting::modeNone);
  }

  void OptionsDisplay::refresh() {
    OptionsDisplayBase::refresh();
    none->setChecked(scaling.mode == vwr::ScalingSetting::modeNone);
    window->setChecked(scaling.mode == vwr::ScalingSetting::modeFit);
    custom->setChecked(scaling.mode == vwr::ScalingSetting::modeCustom);
    showSize(x, scaling.width);
    showSize(y, scaling.height);
    units->setSelected(scaling.percent ? 1 : 0);
    preserveAspect->setChecked(scaling.keepAspect);
    // Locking is set apart from enabling: a locked custom size still has its fields enabled by
    // enableScaling.
    bool locked = isPolicy("Scaling");
    for (mui::MuElement* e : {static_cast<mui::MuElement*>(none), static_cast<mui::MuElement*>(window),
                              static_cast<mui::MuElement*>(custom), static_cast<mui::MuElement*>(x),
                              static_cast<mui::MuElement*>(y), static_cast<mui::MuElement*>(units),
                              static_cast<mui::MuElement*>(preserveAspect)})
      e->setLocked(locked);
    enableScaling();
  }

  // Each branch either updates scaling and falls through to the store at the end, or returns with
  // nothing stored by this method.
  void OptionsDisplay::changed(mui::MuElement* element) {
    OptionsDisplayBase::changed(element);
    int value = 0;
    if (element == none || element == window || element == custom) {
      // Only the radio that is now on may set the mode; a change that leaves one off is ignored.
      if (!static_cast<mui::MuCheck*>(element)->isChecked()) return;
      scaling.mode = element == none     ? vwr::ScalingSetting::modeNone
                     : element == window ? vwr::ScalingSetting::modeFit
                                         : vwr::ScalingSetting::modeCustom;
    } else if (element == x || element == y) {
      bool isX = element == x;
      // A half-typed or emptied field keeps the last good number in scaling and leaves the other
      // field alone.
      if (!wholeNumber(static_cast<mui::MuEdit*>(element)->getText(), &value)) return;
      (isX ? scaling.width : scaling.height) = value;
      // The side typed last drives the other, but a zero does not take over that role. Typing 800
      // in x sets width to 800 and widthDriven to true before update runs.
      if (value != 0) scaling.widthDriven = isX;
      scaling.update();
      // Only the opposite field is rewritten, so the text and cursor of the one being typed in are
      // not disturbed.
      showSize(isX ? y : x, isX ? scaling.height : scaling.width);
    } else if (element == units) {
      // A change of unit concerns both numbers, so both fields are shown again from scaling.
      scaling.setPercent(units->getSelected() == 1);
      showSize(x, scaling.width);
      showSize(y, scaling.height);
    } else if (element == preserveAspect) {
      scaling.keepAspect = preserveAspect->isChecked();
      scaling.update();
    } else {
      // Controls the base class has already dealt with end here, without writing the scaling
      // again.
      return;
    }
    storeScaling();
    enableScaling();
  }

}
