/*
 * Checks how Mui scales its metrics, guards its singleton and lists its dialogs. A metric is its
 * default times the display scale over 8, so a spacing of 16 becomes 8 at scale 4 and 12 at scale
 * 6. Scale and metrics are read through static calls, so the tests that change them put them back.
 */
#include "lib2/mui/Mui.h"

#include "tests/lib2/mui/FakeBackend.h"

#include <gtest/gtest.h>

namespace {

  using mui::Mui;

  TEST(Mui, MetricsFollowTheDisplayScaleRoundingHalvesAwayFromZero) {
    Mui m;
    EXPECT_EQ(8, Mui::metrics().layoutSpacing);
    EXPECT_EQ(68, Mui::metrics().buttonWidth);
    Mui::setDisplayScale(6);
    EXPECT_EQ(12, Mui::metrics().layoutSpacing);
    EXPECT_EQ(102, Mui::metrics().buttonWidth);
    EXPECT_EQ(16, Mui::defaultMetrics().layoutSpacing);
    Mui::setDisplayScale(5);
    EXPECT_EQ(3, Mui::scaled(5));    // 25 / 8 = 3.1
    EXPECT_EQ(4, Mui::scaled(6));    // 30 / 8 = 3.75
    EXPECT_EQ(-4, Mui::scaled(-6));
    EXPECT_EQ(3, Mui::scaled(-4) + 6);  // -20 / 8 = -2.5 rounds to -3
    Mui::setDisplayScale(4);
    EXPECT_EQ(2, Mui::scaled(3));    // 1.5 rounds up
    EXPECT_EQ(-2, Mui::scaled(-3));
  }

  TEST(Mui, UpdateMetricsRescalesAndKeepsTheFlag) {
    Mui m;
    mui::MuMetrics custom;
    custom.labelGap = 20;
    custom.rightAlignedCaptions = true;
    m.updateMetrics(custom);
    EXPECT_EQ(10, Mui::metrics().labelGap);
    EXPECT_TRUE(Mui::metrics().rightAlignedCaptions);
    m.updateMetrics(mui::MuMetrics());
  }

  TEST(MuiDeathTest, SingletonChecks) {
    // The expected messages quote the asserted expressions, so renaming mui_ or mui there breaks
    // the match.
    EXPECT_DEATH(Mui::setInstance(nullptr), "Assertion 'mui_' failed");
    EXPECT_DEATH(Mui::instance(), "Assertion 'mui' failed");
  }

  // A suite of its own, since gtest does not let TEST and TEST_F share a suite name.
  class MuiDialogs : public fake::Test {};

  TEST_F(MuiDialogs, DialogsRegisterWhileTheyLive) {
    size_t before = mui.dialogs().size();
    {
      fake::Tree t;
      ASSERT_EQ(before + 1, mui.dialogs().size());
      EXPECT_EQ(t.dialog.get(), mui.dialogs().back());
    }
    EXPECT_EQ(before, mui.dialogs().size());
  }

}
