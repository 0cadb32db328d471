#ifndef LIB2_WVW_STYLE_H
#define LIB2_WVW_STYLE_H

#include "lib2/wvw/Colour.h"

namespace qnutil { class Font; }

namespace wvw {

  // The font and colours a widget draws with; owned by whoever sets it.
  struct Style {
    qnutil::Font* font = nullptr;  // not owned
    Colour text = Colour::black;
    Colour disabledText = Colour::darkGrey;
    Colour fieldBackground = Colour::white;
    Colour disabledFieldBackground = Colour::lightGrey;
    Colour background = Colour::lightGrey;
    Colour bevelLight = Colour::paleGrey;
    Colour bevelDark = Colour::midGrey;
    Colour selectedText = Colour::white;
    Colour selectionBackground = Colour::blue;
    Colour outline = Colour::black;
    int borderWidth = 2;
  };

  // The process-wide default, built on first use with "helv15" unless a
  // font was given before.
  Style* getDefaultStyle();
  void setDefaultFont(qnutil::Font* font);

}

#endif
