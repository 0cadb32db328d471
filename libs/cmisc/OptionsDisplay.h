/*
 * Declares the page that adds three check boxes, two edits, a units choice and an aspect check to
 * the controls inherited from OptionsDisplayBase. Its changed() and refresh() override the base
 * versions, which keep the quality slider and its text current and, on refresh, parse the scaling
 * setting.
 */
#ifndef LIBS_CMISC_OPTIONSDISPLAY_H
#define LIBS_CMISC_OPTIONSDISPLAY_H

#include "lib2/mui/MuEdit.h"
#include "lib2/rfb/Rect.h"
#include "libs/cmisc/OptionsDisplayBase.h"

namespace mui { class MuChoice; }

namespace cmisc {

  // The advanced display page: the complete scaling settings and the
  // shared display controls.
  class OptionsDisplay : public OptionsDisplayBase {
  public:
    // desktopSize: as the server last reported it, 0 by 0 before that.
    OptionsDisplay(mui::MuConfigDialog* dialog, vwr::CConnOptions* options,
                   const rfb::Point& desktopSize);

    void changed(mui::MuElement* element) override;
    void refresh() override;

    mui::MuCheck* getNone() const { return none; }
    mui::MuCheck* getWindow() const { return window; }
    mui::MuCheck* getCustom() const { return custom; }
    mui::MuEdit* getX() const { return x; }
    mui::MuEdit* getY() const { return y; }
    mui::MuChoice* getUnits() const { return units; }
    mui::MuCheck* getPreserveAspect() const { return preserveAspect; }

  private:
    void enableScaling();
    void showSize(mui::MuEdit* edit, int value);

    mui::MuCheck* none;
    mui::MuCheck* window;
    mui::MuCheck* custom;
    mui::MuEdit* x;
    mui::MuEdit* y;
    mui::MuChoice* units;
    mui::MuCheck* preserveAspect;
    // Bounds 0 and 32767; held as a member, so it lasts as long as the page object itself.
    mui::MuEdit::NumericFilter wholeNumbers{0, 32767};
  };

}

#endif
