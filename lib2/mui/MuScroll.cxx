/*
 * Creates scroll containers through a factory pointer that must be set before the first create,
 * and adds the style number to the state dump.
 */
#include "lib2/mui/MuScroll.h"

#include "lib1/plat/Exception.h"

namespace mui {

  MuScrollFactory muScrollFactory = nullptr;

  MuScroll::MuScroll(MuContainer* parent, const char* name, int style_)
    : MuContainerSingle(parent, name), style(style_) {}

  MuScroll* MuScroll::create(MuContainer* parent, const char* name, int style) {
    PLAT_ASSERT(muScrollFactory);
    return adopt(parent, muScrollFactory(parent, name, style));
  }

  plat::DString MuScroll::dumpState() {
    plat::DString t(plat::DString::Fmt(), "style %d", style);
    return dumpMargin("Scroll", t.str());
  }

}
