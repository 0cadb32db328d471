#ifndef LIB2_WVW_WLABELCHECKBOX_H
#define LIB2_WVW_WLABELCHECKBOX_H

#include "lib2/wvw/WCheckBox.h"
#include "lib2/wvw/WLabelWidget.h"

namespace wvw {

  // A check box with a label that works it: a press on the label focuses
  // the box, a release toggles it.
  class WLabelCheckBox : public WLabelWidget {
  public:
    WLabelCheckBox(const char* labelText, const char* imageSet, int state);
    ~WLabelCheckBox() override;

    bool buttonDown(int button, Widget* w) override;
    bool buttonUp(int button, Widget* w) override;

    WCheckBox* getCheckBox() { return &box; }

  private:
    WCheckBox box;
  };

  // The form the dialog back-end makes.
  class WLabelCheckBoxHK : public WLabelCheckBox {
  public:
    using WLabelCheckBox::WLabelCheckBox;
  };

}

#endif
