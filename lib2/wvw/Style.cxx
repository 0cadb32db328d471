/*
 * Builds the default style on first request and hands out the same object from then on. A font
 * given earlier is remembered until that first build.
 */
#include "lib2/wvw/Style.h"

#include "lib2/qnutil/Font.h"

namespace wvw {

  namespace {

    struct DefaultStyle {
      Style style;
      bool built = false;
      qnutil::Font* givenFont = nullptr;
    };

    DefaultStyle& defaults() {
      static DefaultStyle d;
      return d;
    }

  }

  Style* getDefaultStyle() {
    DefaultStyle& d = defaults();
    if (!d.built) {
      d.style = Style();
      d.style.font = d.givenFont ? d.givenFont : qnutil::Font::get("helv15").get();
      d.built = true;
    }
    return &d.style;
  }

  void setDefaultFont(qnutil::Font* font) {
    DefaultStyle& d = defaults();
    d.givenFont = font;
    // Changes the built style in place, so pointers already handed out see the new font.
    if (d.built) d.style.font = font;
  }

}
