#ifndef LIB2_MUI_WVW_MUSLIDERWVW_H
#define LIB2_MUI_WVW_MUSLIDERWVW_H

#include "lib2/mui/MuSlider.h"
#include "lib2/wvw/WDiscreteSlider.h"

namespace mui {

  // A stepped slider, vertical with type flag 1. The widget counts from 0;
  // element values are offset by the minimum.
  class MuSliderWvw : public MuSlider, public wvw::WInputHandler {
  public:
    MuSliderWvw(MuContainer* parent, const char* name, int type);
    ~MuSliderWvw() override;

    static MuSlider* create(MuContainer* parent, const char* name, int type);

    void setTooltip(const char* text) override;
    void setValue(int value) override;
    int getValue() override;
    void setRange(int minimum, int maximum) override;
    int getMinimum() override;
    int getMaximum() override;

    bool valueChanged(wvw::Widget* w) override;

    wvw::WDiscreteSlider* getWidget() { return &slider; }

  private:
    wvw::WDiscreteSlider slider;
    bool guard = false;
  };

}

#endif
