/*
 * Checks the back-end singleton and the styles and fonts it hands out. Fonts come from the
 * qnutil::Font cache, so the tests compare pointers with the face of the expected name.
 * widgetStyle() equals the default style until layout debugging is on, when the background varies
 * between calls.
 */
#include "tests/lib2/mui/wvw/BackendFixture.h"

#include "lib1/plat/Configuration.h"
#include "lib2/mui/wvw/MuiWvw.h"
#include "lib2/qnutil/Font.h"
#include "lib2/qnutil/Resource.h"
#include "lib2/wvw/Style.h"

using mui::MuiWvw;

namespace {

  qnutil::Font* font(const char* name) { return qnutil::Font::get(name).get(); }

  // Sets "_DebugLayout" for the test's length.
  struct DebugLayout {
    DebugLayout() { plat::Configuration::global()->set("_DebugLayout", "1", 100); }
    // Turns the setting off again however the test ends, as the configuration is global.
    ~DebugLayout() { plat::Configuration::global()->set("_DebugLayout", "0", 100); }
  };

}

TEST(MuiWvw, IsBuiltOnceAndRegisteredAsTheFrameworkSingleton)
{
  MuiWvw* m = MuiWvw::get();
  EXPECT_EQ(MuiWvw::get(), m);
  EXPECT_EQ(mui::Mui::instance(), m);
  EXPECT_EQ(m->headingFont(), font("helvB15"));
  EXPECT_EQ(m->boldFont(), font("helvB15"));
}

TEST(MuiWvw, WidgetStyleIsTheDefaultStyleUnlessLayoutIsDebugged)
{
  MuiWvw* m = MuiWvw::get();
  wvw::Style* d = wvw::getDefaultStyle();
  wvw::Style s = m->widgetStyle();
  EXPECT_EQ(s.font, d->font);
  EXPECT_EQ(s.background, d->background);
  EXPECT_EQ(s.text, d->text);

  DebugLayout debug;
  // The backgrounds are random; the fixed seed keeps the comparisons below repeatable.
  srand(7);
  std::vector<wvw::Colour> seen;
  for (int i = 0; i < 4; i++) seen.push_back(m->widgetStyle().background);
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[2], seen[3]);
  // Debugging changes the background but leaves the text colour alone.
  EXPECT_EQ(m->widgetStyle().text, d->text);
}

TEST(MuiWvw, FontsOfSixteenPointsAndAboveAreTheSixteenPixelFaces)
{
  MuiWvw* m = MuiWvw::get();
  struct Case { int points; const char* regular; const char* bold; };
  // The switch lies between 15 and 16, and 30 still gets the 16-pixel face.
  for (const Case& c : {Case{8, "helv15", "helvB15"}, Case{15, "helv15", "helvB15"},
                        Case{16, "helv16", "helvB16"}, Case{30, "helv16", "helvB16"}}) {
    EXPECT_EQ(m->regularFont(c.points), font(c.regular)) << c.points;
    EXPECT_EQ(m->boldFont(c.points), font(c.bold)) << c.points;
  }
}

TEST(MuiWvw, BoldTextAboveFifteenPointsFallsBackWhenThe16PixelFaceIsMissing)
{
  // In a child: the font cache and the registry are the process's.
  txtest::inChild(txtest::sharedDisplay(), [] {
    // Replaces the face's data with nothing before boldFont(16) asks for it; a font already in the
    // cache would hide the change.
    qnutil::registerResource("helvB16.gz", 0, "");
    EXPECT_EQ(MuiWvw::get()->boldFont(16), font("helvB15"));
  }, false);
}
