#ifndef LIB2_WVW_WCANVAS_H
#define LIB2_WVW_WCANVAS_H

#include "lib2/wvw/WLayout.h"

namespace wvw {

  // A container on the style's background: every dialog's root widget.
  class WCanvas : public WLayout {
  public:
    WCanvas() : WLayout(true) {}
    void paint(rfb::FullFramePixelBuffer* pb) override;
  };

}

#endif
