#include "lib2/wvw/Style.h"

#if __has_include("lib2/qnutil/Font.h")
#include "lib2/qnutil/Font.h"
#define ZOR_HAVE_FONT 1
#endif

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
      #ifdef ZOR_HAVE_FONT
      d.style.font = d.givenFont ? d.givenFont : qnutil::Font::get("helv15");
#else
      d.style.font = d.givenFont;
#endif
      d.built = true;
    }
    return &d.style;
  }

  void setDefaultFont(qnutil::Font* font) {
    DefaultStyle& d = defaults();
    d.givenFont = font;
    if (d.built) d.style.font = font;
  }

}
