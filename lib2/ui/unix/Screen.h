#ifndef LIB2_UI_UNIX_SCREEN_H
#define LIB2_UI_UNIX_SCREEN_H

#include "lib2/rfb/Rect.h"

namespace ui {

  // The work area of the current desktop; empty before the display opens.
  rfb::Rect screenWorkArea();
  // The default screen's width and height; 0 x 0 before the display opens.
  rfb::Point screenSize();

}

#endif
