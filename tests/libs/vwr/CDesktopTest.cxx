/*
 * Runs vwr::snapToCorner over a table of positions, desktop sizes, window sizes and thresholds.
 * The threshold counts window pixels, so each expected result depends on the scale between window
 * and desktop. A position outside the desktop is pulled onto the nearest edge and then, if close
 * enough, into a corner. Positions inside, thresholds of 0 or less and empty sizes leave the point
 * as it was.
 */
#include <gtest/gtest.h>

#include "libs/vwr/CDesktop.h"

namespace {

struct SnapCase {
  const char* what;
  rfb::Point pos, desktop, window;
  int threshold;
  // Equal to pos where nothing may move. The limit is exclusive: with 29 desktop pixels, x = 995
  // lies 28 from the right edge at 1023 and snaps, while x = 29 stays.
  rfb::Point want;
};

// Where both ends of an edge are in reach, the left or top one wins.
const SnapCase snapCases[] = {
  // A 1024x768 desktop shown unscaled: 30 window pixels are 29 desktop
  // pixels along the width (30 * 1023 / 1024) and 29 along the height.
  {"top edge near the left corner", {20, -5}, {1024, 768}, {1024, 768}, 30, {0, 0}},
  {"top edge, away from the corners", {500, -5}, {1024, 768}, {1024, 768}, 30, {500, 0}},
  {"top edge, first pixel outside the threshold", {29, -1}, {1024, 768}, {1024, 768}, 30, {29, 0}},
  {"top edge near the right corner", {995, -1}, {1024, 768}, {1024, 768}, 30, {1023, 0}},
  {"bottom edge near the right corner", {1000, 800}, {1024, 768}, {1024, 768}, 30, {1023, 767}},
  {"left edge near the bottom", {-3, 740}, {1024, 768}, {1024, 768}, 30, {0, 767}},
  {"right edge in the middle", {1100, 400}, {1024, 768}, {1024, 768}, 30, {1023, 400}},
  {"outside two edges at once", {-50, -50}, {1024, 768}, {1024, 768}, 30, {0, 0}},
  {"inside, near a corner", {5, 5}, {1024, 768}, {1024, 768}, 30, {5, 5}},
  {"inside, the corner itself", {1023, 767}, {1024, 768}, {1024, 768}, 30, {1023, 767}},
  {"threshold 0 leaves positions outside", {20, -5}, {1024, 768}, {1024, 768}, 0, {20, -5}},
  {"negative threshold leaves positions outside", {2000, 5}, {1024, 768}, {1024, 768}, -1, {2000, 5}},
  // Scaled to half: 30 window pixels are 59 desktop pixels (30 * 1023 / 512).
  {"half scale, within the threshold", {58, -1}, {1024, 768}, {512, 384}, 30, {0, 0}},
  {"half scale, outside the threshold", {59, -1}, {1024, 768}, {512, 384}, 30, {59, 0}},
  {"window without a size", {20, -5}, {1024, 768}, {0, 384}, 30, {20, -5}},
  {"desktop without a size", {20, -5}, {0, 0}, {1024, 768}, 30, {20, -5}},
  {"threshold wider than the desktop", {1023, -1}, {1024, 768}, {1024, 768}, 5000, {0, 0}},
  // Products beyond 32 bits.
  {"largest threshold and desktop", {-1, 32000}, {32767, 32767}, {1, 1}, 0x7fffffff, {0, 0}},
};

} // namespace

TEST(CDesktop, SnapToCorner)
{
  for (const SnapCase& c : snapCases) {
    rfb::Point p = vwr::snapToCorner(c.pos, c.desktop, c.window, c.threshold);
    EXPECT_EQ(p.x, c.want.x) << c.what;
    EXPECT_EQ(p.y, c.want.y) << c.what;
  }
}
