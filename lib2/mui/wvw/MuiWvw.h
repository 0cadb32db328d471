#ifndef LIB2_MUI_WVW_MUIWVW_H
#define LIB2_MUI_WVW_MUIWVW_H

#include "lib2/mui/Mui.h"
#include "lib2/wvw/Style.h"

namespace qnutil { class Font; }

namespace mui {

  // The widget back-end's singleton: the style and fonts every back-end
  // widget starts from. The fonts belong to the font cache.
  class MuiWvw : public Mui {
  public:
    MuiWvw();

    // Built once, on first use, and registered as the framework singleton.
    static MuiWvw* get();
    // The singleton registered with Mui, which must be this back-end's.
    static MuiWvw* instance();

    // The style a back-end widget of its own style starts from; with
    // "_DebugLayout" a copy on a random background per call.
    wvw::Style widgetStyle();
    qnutil::Font* headingFont() const { return heading; }
    qnutil::Font* boldFont() const { return bold; }
    // Sizes above 15 points take the 16-pixel faces.
    qnutil::Font* boldFont(int points);
    qnutil::Font* regularFont(int points);

    // Whether "_DebugLayout" is on.
    static bool debugLayout();

  private:
    wvw::Style style;
    qnutil::Font* heading;
    qnutil::Font* bold;
  };

}

#endif
