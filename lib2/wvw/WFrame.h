#ifndef LIB2_WVW_WFRAME_H
#define LIB2_WVW_WFRAME_H

#include "lib2/wvw/WLayout.h"

namespace wvw {

  // A container inside a square bevel; the base of menus.
  class WFrame : public WLayout {
  public:
    explicit WFrame(bool swapped) : WLayout(true), swapped(swapped) {}
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override;

  private:
    bool swapped;
  };

}

#endif
