/*
 * Backs a model check box or radio button with a labelled check-box widget and maps the box's
 * numeric state to checked and indeterminate. Changes by the user and by the model both arrive in
 * valueChanged, which drops repeats of a known state and uses the guard to keep the model's own
 * setChecked silent.
 */
#include "lib2/mui/wvw/MuCheckWvw.h"

#include "lib2/mui/Mui.h"
#include "lib2/mui/wvw/MuCommonWvw.h"
#include "lib2/wvw/WLabelCheckBox.h"

namespace mui {

  MuCheckWvw::MuCheckWvw(MuContainer* parent, const char* name, const char* label, int type_,
                         MuElement* groupWith, const char* imageSet)
    : MuCheck(parent, name, label, type_, groupWith) {
    if (!imageSet) imageSet = type == Radio ? "WCheck_dot" : "WCheck_check";
    widget.reset(new wvw::WLabelCheckBoxHK(nullptr, imageSet, 0));
    // A null label leaves the widget without text.
    if (label) widget->setLabelText(withoutMnemonics(label).get());
    widget->setInputHandler(this);
    widget->setControlFirst(true);
    widget->setWidths(-1, 0);
    widget->setGap(Mui::metrics().labelGap);
    setPeer(new MuCommonWvw(widget.get()));
  }

  MuCheckWvw::~MuCheckWvw() {}

  MuCheck* MuCheckWvw::create(MuContainer* parent, const char* name, const char* label, int type,
                              MuElement* groupWith) {
    return new MuCheckWvw(parent, name, label, type, groupWith);
  }

  wvw::WCheckBox* MuCheckWvw::getBox() const { return widget->getCheckBox(); }

  void MuCheckWvw::setTooltip(const char* text) {
    // Box and label are separate widgets, so each needs the tooltip.
    getBox()->setTooltip(text);
    widget->getLabel()->setTooltip(text);
  }

  void MuCheckWvw::setChecked(bool checked) {
    MuGuard g(guard);
    getBox()->setChecked(checked);
  }

  // State 1 is checked and 2 is indeterminate, so an indeterminate box counts as not checked.
  bool MuCheckWvw::isChecked() { return getBox()->getState() == 1; }

  // Unguarded: observers hear of it.
  void MuCheckWvw::setIndeterminate(bool indeterminate) {
    if (indeterminate)
      getBox()->setIndeterminate();
    else if (isIndeterminate())
      getBox()->setChecked(false);
  }

  bool MuCheckWvw::isIndeterminate() { return getBox()->getState() == 2; }

  bool MuCheckWvw::valueChanged(wvw::Widget* w) {
    // The new state is stored even when the guard is set. If setChecked(true) moves it from 0 to 1
    // silently, the user's later click back to 0 still differs from the stored 1 and is reported.
    if (w == getBox() && getBox()->getState() != state) {
      state = getBox()->getState();
      reportUserChange(this, w, getBox(), guard);
    }
    return true;
  }

}
