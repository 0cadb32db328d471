/*
 * Plays animations of small single-colour frames onto a target in memory and checks both its
 * pixels and the areas reported as damaged. Starting draws and reports the first frame, each timer
 * tick does the same for the next, and stopping leaves the last one in place. No test waits for
 * real time: tick() makes the timer due and lets the manager run it.
 */
#include "lib2/qnutil/Animation.h"

#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"
#include "tests/support/Png.h"

#include <gtest/gtest.h>

#include <vector>

using qnutil::Animation;
using rfb::Point;
using rfb::Rect;

namespace {

  // A target that records what is reported to it.
  struct Target : rfb::RenderingHandler {
    // renderBuffer points at the object's own buffer, so a Target must not be copied.
    Target() : buffer(rfb::PixelFormat::rgb888(), Point(300, 200)) {
      renderBuffer = &buffer;
      buffer.fillRect(buffer.getRect(), background);
    }
    void rectDamaged(const Rect& r) override { damaged.push_back(r); }
    uint32_t at(int x, int y) { return buffer.getPixel(Point(x, y)); }

    static constexpr uint32_t background = 0x808080;
    rfb::ManagedPixelBuffer buffer;
    std::vector<Rect> damaged;
  };

  class AnimationTest : public testing::Test {
  protected:
    // Frame k is opaque colour(k), except frame 5, which is transparent.
    static uint32_t colour(int k) { return uint32_t(10 * k) << 16 | 0x40; }
    // addPngFrame gets a bare pointer. When pngs grows, the inner vectors are moved and their
    // bytes stay where they are, so pointers to earlier frames remain valid.
    void addFrames(int count) {
      for (int k = 0; k < count; k++) {
        uint8_t alpha = k == 5 ? 0 : 255;
        pngs.push_back(zortest::solidPng(48, 48, {uint8_t(10 * k), 0, 0x40, alpha}));
        animation.addPngFrame(int(pngs.back().size()), pngs.back().data());
      }
    }
    // One tick of the animation's timer, as if its interval had passed.
    void tick() {
      // Due one unit ago, so the manager fires the timer on this call.
      animation.timer.due = plat::monotonicTime() - 1;
      manager.processTimers();
    }

    // Declared before the animation, so the manager exists before the animation's timer does and
    // outlives it. The same order keeps the PNG data alive long enough.
    plat::TimerManager manager;
    std::vector<std::vector<uint8_t>> pngs;
    Animation animation;
    Target target;
  };

}

TEST_F(AnimationTest, DrawsTheFramesInACycleAndReportsTheirArea) {
  addFrames(12);
  animation.start(&target, Point(100, 50), 100);
  // The right and bottom edges are exclusive: 100 + 48 = 148, so x 147 is the last column drawn.
  const Rect area(100, 50, 148, 98);
  ASSERT_EQ(std::vector<Rect>{area}, target.damaged);
  EXPECT_EQ(colour(0), target.at(100, 50));
  EXPECT_EQ(colour(0), target.at(147, 97));
  EXPECT_EQ(Target::background, target.at(148, 98));
  EXPECT_EQ(100, animation.timer.getInterval());

  // 14 ticks over 12 frames go past the end, so tick 12 shows frame 0 again and tick 14 shows
  // frame 2.
  for (int n = 1; n <= 14; n++) {
    tick();
    ASSERT_EQ(size_t(n + 1), target.damaged.size());
    EXPECT_EQ(area, target.damaged.back());
    // The transparent frame shows the background, not the frame before.
    uint32_t expected = n % 12 == 5 ? Target::background : colour(n % 12);
    EXPECT_EQ(expected, target.at(120, 70)) << "tick " << n;
  }

  animation.stop();
  EXPECT_FALSE(animation.timer.isRunning());
  manager.processTimers();
  // One report from the start and 14 from the ticks, with none after the stop.
  EXPECT_EQ(15u, target.damaged.size());
  EXPECT_EQ(colour(2), target.at(120, 70));
}

TEST_F(AnimationTest, TheCanvasTakesTheLargestFrame) {
  rfb::ManagedPixelBuffer* wide = new rfb::ManagedPixelBuffer(rfb::PixelFormat::argb8888(), Point(40, 10));
  rfb::ManagedPixelBuffer* tall = new rfb::ManagedPixelBuffer(rfb::PixelFormat::argb8888(), Point(10, 30));
  wide->fillRect(wide->getRect(), 0xff0000ff);
  tall->fillRect(tall->getRect(), 0xffff0000);
  animation.addFrame(wide, true);
  animation.addFrame(tall, true);
  // Width and height are taken separately, so the canvas is 40 by 30 although no frame has that
  // size.
  EXPECT_EQ(Rect(0, 0, 40, 30), animation.canvas.getRect());

  animation.start(&target, Point(10, 10), 50);
  EXPECT_EQ(Rect(10, 10, 50, 40), target.damaged.back());
  // The wide frame's last pixel, 39 and 9 within the canvas. The next check lies one row below
  // that frame, where the canvas is transparent.
  EXPECT_EQ(0x0000ffu, target.at(49, 19));
  EXPECT_EQ(Target::background, target.at(10, 20));
  tick();
  EXPECT_EQ(0xff0000u, target.at(10, 39));
  EXPECT_EQ(Target::background, target.at(49, 19));  // restored under the smaller frame
}

// start() has to return before it draws, reports or sets the timer, since there is no first frame
// to show.
TEST_F(AnimationTest, WithoutFramesNothingStarts) {
  animation.start(&target, Point(0, 0), 100);
  EXPECT_TRUE(target.damaged.empty());
  EXPECT_FALSE(animation.timer.isRunning());
  EXPECT_EQ(Target::background, target.at(0, 0));
}
