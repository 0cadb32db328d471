/*
 * These tests check which file of an image family is chosen for a screen density and a requested
 * size, and what size results. PNG files are registered once for the suite, then a loader made by
 * choose reports both the settled size and the size of the file it opened. Comparing the two shows
 * whether the picture will be scaled.
 */
#include "lib2/qnutil/NamedImageFinder.h"

#include "lib1/plat/Exception.h"
#include "lib2/qnutil/NamedImageLoader.h"
#include "tests/lib2/qnutil/TestImages.h"

#include <gtest/gtest.h>

#include <string>

using qnutiltest::Density;
using qnutiltest::registerPng;
using rfb::Point;

namespace {

  // Names unique to these tests: the registry is process-wide.
  class NamedImageFinder : public testing::Test {
  protected:
    // A name may carry its size or "@2x" for double density. Two files break that promise on
    // purpose: nf_odd@2x is 60 wide, not 64, and nf_wrong24x24 is 20 wide.
    static void SetUpTestSuite() {
      registerPng("nf_plain.png", 32, 32);
      registerPng("nf_plain16x16.png", 16, 16);
      registerPng("nf_dbl@2x.png", 48, 48);
      registerPng("nf_both.png", 32, 32);
      registerPng("nf_both@2x.png", 64, 64);
      registerPng("nf_odd.png", 32, 32);
      registerPng("nf_odd@2x.png", 60, 60);
      registerPng("nf_wrong24x24.png", 20, 24);
      registerPng("nf_small.png", 16, 16);
    }

    struct Choice {
      Point size;    // settled
      Point opened;  // of the chosen file
    };
    Choice choose(const char* name, Point size = Point()) {
      qnutil::NamedImageLoader loader(name, size, false);
      return {loader.getSize(), loader.openedSize()};
    }
    std::string failure(const char* name, Point size = Point()) {
      try {
        choose(name, size);
      } catch (plat::Exception& e) {
        return e.str();
      }
      return "no failure";
    }
  };

}

TEST_F(NamedImageFinder, ChoosesTheVariantByDensityAndSize) {
  // With no size asked for, the result grows with ppmm from a base of 4: a plain 32 becomes 48 at
  // 6 and 64 at 8. A double-density file counts half, so 48 gives 24 at 4. A size asked for is
  // always the settled size.
  struct Case {
    int ppmm;
    const char* name;
    Point asked, size, opened;
  } cases[] = {
    {4, "nf_plain", {0, 0}, {32, 32}, {32, 32}},
    {4, "nf_dbl", {0, 0}, {24, 24}, {48, 48}},          // half the double-density file
    {8, "nf_plain", {0, 0}, {64, 64}, {32, 32}},        // plain only: scaled up
    {8, "nf_dbl", {0, 0}, {48, 48}, {48, 48}},
    {6, "nf_both", {0, 0}, {48, 48}, {64, 64}},         // double density scaled down
    {4, "nf_plain", {16, 16}, {16, 16}, {16, 16}},      // exact variant
    {4, "nf_plain", {20, 20}, {20, 20}, {32, 32}},      // plain scaled down
    {4, "nf_plain", {40, 40}, {40, 40}, {32, 32}},      // the last one open, scaled up
    {4, "nf_both", {40, 40}, {40, 40}, {64, 64}},       // plain too narrow: double density
    {4, "nf_small", {32, 32}, {32, 32}, {16, 16}},
  };
  for (const Case& c : cases) {
    // The density is not passed to choose, so it has to be in place before the call.
    Density d(c.ppmm);
    Choice got = choose(c.name, c.asked);
    EXPECT_EQ(c.size, got.size) << c.name << " at ppmm " << c.ppmm;
    EXPECT_EQ(c.opened, got.opened) << c.name << " at ppmm " << c.ppmm;
  }
}

TEST_F(NamedImageFinder, InconsistentOrMissingVariantsFail) {
  {
    Density d(6);
    EXPECT_EQ("Badly sized image 'nf_odd@2x'", failure("nf_odd"));
  }
  EXPECT_EQ("Badly sized image 'nf_wrong24x24'", failure("nf_wrong", Point(24, 24)));
  EXPECT_EQ("Bad image name 'nf_none'", failure("nf_none"));
  EXPECT_EQ("Bad image name 'nf_none'", failure("nf_none", Point(16, 16)));
  // Callers give the name without its extension.
  EXPECT_EQ("Bad image name 'nf_plain.png'", failure("nf_plain.png"));
}
