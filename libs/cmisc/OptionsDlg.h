#ifndef LIBS_CMISC_OPTIONSDLG_H
#define LIBS_CMISC_OPTIONSDLG_H

#include "lib2/mui/MuConfigDialog.h"

namespace mui { class MuButton; }

namespace cmisc {

  // The options dialog's frame: Ok, Cancel and a switch between the basic
  // page and the advanced pages, which its callback adds.
  class OptionsDlg : public mui::MuConfigDialog {
  public:
    class Callback {
    public:
      virtual void addSections(bool advanced) = 0;
      virtual void apply() = 0;
      virtual ~Callback() {}
    };

    OptionsDlg(Callback* callback, const char* name, const char* title, mui::MuSize size,
               void* parentNative, uint32_t flags);

    // modeLocked: the mode cannot be switched (AdvancedOptions by policy).
    void show(bool advanced, bool modeLocked);

    void activated(mui::MuElement* element) override;
    void updatePolicyInfo() override;
    void loadConfiguration() override {}
    void applyConfiguration() override { callback->apply(); }
    bool validateSections() override;
    void dismissed() override {}

    bool isAdvanced() const { return advanced; }
    mui::MuButton* getBasicButton() const { return basicButton; }
    mui::MuButton* getAdvancedButton() const { return advancedButton; }

  private:
    Callback* callback;
    bool advanced = false;
    bool modeLocked = false;
    mui::MuButton* basicButton;
    mui::MuButton* advancedButton;
  };

}

#endif
