#ifndef LIB2_WVW_WICON_H
#define LIB2_WVW_WICON_H

#include "lib2/wvw/Widget.h"

#include <cstdint>

namespace wvw {

  // A 1-bit icon drawn centred in the text colour: rows of ceil(width / 8)
  // bytes, most significant bit leftmost.
  class WIcon : public Widget {
  public:
    WIcon(const uint8_t* bitmap, const rfb::Point& size) : bitmap(bitmap), size(size) {}

    bool enabledChanged(Widget* w) override;
    void paint(rfb::FullFramePixelBuffer* pb) override;
    rfb::Point getPreferredSize() override { return size; }
    bool canTakeFocus() override { return false; }

  private:
    const uint8_t* bitmap;  // not owned
    rfb::Point size;
  };

}

#endif
