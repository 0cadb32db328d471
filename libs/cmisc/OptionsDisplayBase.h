/*
 * Declares the common base of the option pages that show picture quality and scaling. The control
 * pointers stay null until addDisplayControls() has run, so a derived page calls it before the
 * first refresh(). The scaling member is a working copy: refresh() fills it from the Scaling
 * parameter and storeScaling() writes it back.
 */
#ifndef LIBS_CMISC_OPTIONSDISPLAYBASE_H
#define LIBS_CMISC_OPTIONSDISPLAYBASE_H

#include "lib2/mui/MuConfigDialog.h"
#include "libs/vwr/ScalingSetting.h"

namespace mui {
  class MuCheck;
  class MuContainer;
  class MuSlider;
  class MuStatic;
}
namespace vwr { class CConnOptions; }

namespace cmisc {

  // What the basic and display pages share: full screen, the toolbar, the
  // network adaptation and the picture-quality slider.
  class OptionsDisplayBase : public mui::MuConfigSection {
  public:
    OptionsDisplayBase(mui::MuConfigDialog* dialog, const char* name, const char* title,
                       vwr::CConnOptions* options);

    void changed(mui::MuElement* element) override;
    void refresh() override;

    void addDisplayControls(mui::MuContainer* parent);

    mui::MuCheck* getAutoSelect() const { return autoSelect; }
    mui::MuSlider* getSlider() const { return slider; }
    mui::MuStatic* getQualityInfo() const { return qualityInfo; }

  protected:
    // The lookup result is used unchecked, so name has to be a parameter that options knows.
    bool isPolicy(const char* name);
    // Scaling takes the setting's text.
    void storeScaling();

    vwr::CConnOptions* options;
    vwr::ScalingSetting scaling;
    mui::MuCheck* autoSelect = nullptr;
    mui::MuSlider* slider = nullptr;
    mui::MuStatic* qualityInfo = nullptr;

  private:
    void showQuality();
  };

}

#endif
