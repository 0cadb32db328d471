#ifndef LIB2_MUI_WVW_WBGLAYOUT_H
#define LIB2_MUI_WVW_WBGLAYOUT_H

#include "lib2/wvw/WLayout.h"

namespace wvw {

  // The container of frames and scroll areas: an optional background, a
  // line along the top or the bottom edge and a two-tone border.
  class WBgLayout : public WLayout {
  public:
    WBgLayout(bool border, bool footerLine, bool headerLine)
      : WLayout(true), border(border), footerLine(footerLine), headerLine(headerLine) {}

    void paint(rfb::FullFramePixelBuffer* pb) override;

    void setBackground(const Colour& colour);
    bool hasBorder() const { return border; }

  private:
    bool border;
    bool footerLine;  // a footer's line runs along its top
    bool headerLine;  // a header's along its bottom
    bool background = false;
    Colour backgroundColour;
  };

}

#endif
