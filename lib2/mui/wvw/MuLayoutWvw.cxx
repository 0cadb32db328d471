/*
 * Hosts child elements in a plain wvw layout; updateLayout places the children first and then
 * invalidates, so that the repaint shows their new positions.
 */
#include "lib2/mui/wvw/MuLayoutWvw.h"

namespace mui {

  MuLayoutWvw::MuLayoutWvw(MuContainer* parent, const char* name, int type)
    : MuContainerWvw(parent, name, type) {
    layout.setInputHandler(this);
    setPeer(new MuCommonWvw(&layout));
  }

  MuLayoutWvw::~MuLayoutWvw() { destroyChildWidgets(); }

  MuLayout* MuLayoutWvw::create(MuContainer* parent, const char* name, int type) {
    return new MuLayoutWvw(parent, name, type);
  }

  void MuLayoutWvw::updateLayout() {
    layoutChildren();
    layout.invalidate();
  }

}
