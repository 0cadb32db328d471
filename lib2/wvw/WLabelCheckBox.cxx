/*
 * Makes the label act for the box: a press or release on the label is tried on the box first,
 * while events from other widgets, and a release the box declines, go to the base.
 */
#include "lib2/wvw/WLabelCheckBox.h"

namespace wvw {

  WLabelCheckBox::WLabelCheckBox(const char* labelText, const char* imageSet, int state)
    : WLabelWidget(labelText, 0, -1), box(imageSet, state) {
    setControl(&box);
    setVerticalAlignment(0);
  }

  WLabelCheckBox::~WLabelCheckBox() { setControl(nullptr); }

  bool WLabelCheckBox::buttonDown(int button, Widget* w) {
    if (w == &label) {
      box.takeFocus();
      return true;
    }
    return WLabelWidget::buttonDown(button, w);
  }

  bool WLabelCheckBox::buttonUp(int button, Widget* w) {
    if (w == &label && box.activated(&box)) return true;
    return WLabelWidget::buttonUp(button, w);
  }

}
