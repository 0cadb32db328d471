#include "lib2/mui/wvw/MuiWvw.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "lib2/qnutil/Font.h"

#include <cstdlib>

namespace {

  const char* headingFontName = "helvB15";
  const char* boldFontName = "helvB15";

  // The cache keeps every font it loaded, so a plain pointer stays good.
  qnutil::Font* cachedFont(const char* name) { return qnutil::Font::get(name).get(); }

}

namespace mui {

  MuiWvw::MuiWvw()
    : style(*wvw::getDefaultStyle()), heading(cachedFont(headingFontName)),
      bold(cachedFont(boldFontName)) {}

  MuiWvw* MuiWvw::get() {
    static MuiWvw singleton;
    Mui::setInstance(&singleton);
    return &singleton;
  }

  MuiWvw* MuiWvw::instance() {
    MuiWvw* m = dynamic_cast<MuiWvw*>(Mui::instance());
    PLAT_ASSERT(m);
    return m;
  }

  bool MuiWvw::debugLayout() {
    plat::ConfigParameter* p = plat::Configuration::global()->find("_DebugLayout");
    return p && p->getInt() != 0;
  }

  wvw::Style MuiWvw::widgetStyle() {
    if (!debugLayout()) return style;
    wvw::Style s = style;
    int r = rand() & 0xff, g = rand() & 0xff, b = rand() & 0xff;
    s.background = wvw::Colour(r, g, b);
    return s;
  }

  namespace {
    // A program without a 16-pixel face still gets its 15-pixel one: a
    // widget is never left without a font.
    qnutil::Font* sized(int points, const char* small, const char* large) {
      if (points <= 15) return cachedFont(small);
      try {
        return cachedFont(large);
      } catch (plat::Exception&) {
        return cachedFont(small);
      }
    }
  }

  qnutil::Font* MuiWvw::boldFont(int points) { return sized(points, "helvB15", "helvB16"); }

  qnutil::Font* MuiWvw::regularFont(int points) { return sized(points, "helv15", "helv16"); }

}
