/*
 * Creates sliders through a factory pointer that must be set before create is called, and dumps
 * the value and range as the virtual getters report them.
 */
#include "lib2/mui/MuSlider.h"

#include "lib1/plat/Exception.h"

namespace mui {

  MuSliderFactory muSliderFactory = nullptr;

  MuSlider* MuSlider::create(MuContainer* parent, const char* name, int type) {
    PLAT_ASSERT(muSliderFactory);
    return MuContainer::adopt(parent, muSliderFactory(parent, name, type));
  }

  plat::DString MuSlider::dumpState() {
    plat::DString s = MuElement::dumpState();
    s.appendFormat("element Slider\nvalue %d\nmin %d\nmax %d\n", getValue(), getMinimum(),
                   getMaximum());
    return s;
  }

}
