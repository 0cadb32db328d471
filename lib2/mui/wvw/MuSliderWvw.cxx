/*
 * Translates between element values and a slider widget that counts from 0. Changes made by
 * setValue are kept from the observers by the guard, which valueChanged hands to reportUserChange.
 */
#include "lib2/mui/wvw/MuSliderWvw.h"

#include "lib2/mui/wvw/MuCommonWvw.h"

namespace mui {

  MuSliderWvw::MuSliderWvw(MuContainer* parent, const char* name, int type_)
    : MuSlider(parent, name, type_), slider(!(type_ & 1)) {
    slider.setInputHandler(this);
    setPeer(new MuCommonWvw(&slider));
  }

  MuSliderWvw::~MuSliderWvw() {}

  MuSlider* MuSliderWvw::create(MuContainer* parent, const char* name, int type) {
    return new MuSliderWvw(parent, name, type);
  }

  void MuSliderWvw::setTooltip(const char* text) { slider.setTooltip(text); }

  void MuSliderWvw::setValue(int value) {
    MuGuard g(guard);
    // With a minimum of 10 the value 25 becomes position 15, and getValue adds the 10 again. The
    // range therefore has to be set before the value.
    slider.setPosition(value - slider.minimum);
  }

  int MuSliderWvw::getValue() { return slider.getPosition() + slider.minimum; }

  // Unguarded: a value the new range moves reaches the observers.
  void MuSliderWvw::setRange(int minimum, int maximum) {
    // Set before the maximum, so that an observer told of a moved value already reads it against
    // the new minimum. A range of 10 to 50 gives the widget a maximum of 40.
    slider.minimum = minimum;
    int top = maximum - minimum;
    if (slider.horizontal)
      slider.setMaximum(top, 0);
    else
      slider.setMaximum(0, top);
  }

  int MuSliderWvw::getMinimum() { return slider.minimum; }

  int MuSliderWvw::getMaximum() { return slider.getAxisMaximum() + slider.minimum; }

  bool MuSliderWvw::valueChanged(wvw::Widget* w) {
    reportUserChange(this, w, &slider, guard);
    return true;
  }

}
