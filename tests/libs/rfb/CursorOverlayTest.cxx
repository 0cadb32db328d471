/*
 * Draws a cursor over a small framebuffer of random pixels and checks where it lands, which damage
 * is reported and that the picture underneath comes back. The fixture's overlay draws into the
 * screen's buffer and reports to its rectDamaged. Tests compare the pixels with a copy taken
 * before any drawing, and empty the damage list between steps so that each check sees only new
 * reports.
 */
#include "libs/rfb/CursorOverlay.h"

#include "lib2/rfb/CursorWithMask.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/RenderingHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using rfb::Point;
using rfb::Rect;

namespace {

  typedef std::vector<uint8_t> Bytes;

  // A framebuffer of random pixels that records the damage reports.
  struct Screen : rfb::RenderingHandler {
    Screen() : fb(rfb::PixelFormat::rgb888(), Point(40, 30)) {
      renderBuffer = &fb;
      // The fixed seed gives the same picture on every run, and its varied bytes make a misplaced
      // restore show up.
      std::mt19937 gen(3);
      int stride;
      uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
      for (size_t i = 0; i < fb.sizeBytes(); i++) p[i] = static_cast<uint8_t>(gen());
    }
    void rectDamaged(const Rect& r) override { damage.push_back(r); }
    Bytes pixels() {
      int stride;
      const uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
      return Bytes(p, p + fb.sizeBytes());
    }
    // Swapping leaves the list empty, so each call answers only the reports since the last one.
    std::vector<Rect> takeDamage() {
      std::vector<Rect> d;
      d.swap(damage);
      return d;
    }
    rfb::ManagedPixelBuffer fb;
    std::vector<Rect> damage;
  };

  // A wholly visible 16 x 16 cursor of one colour with its hotspot at (3, 4).
  std::shared_ptr<rfb::Cursor> makeCursor(uint32_t pixel = 0x00ff00ff) {
    std::shared_ptr<rfb::CursorWithMask> c = std::make_shared<rfb::CursorWithMask>();
    c->image.setPF(rfb::PixelFormat::rgb888());
    // The rectangle is relative to the hotspot at the origin: -3 to 13 and -4 to 12 give 16 pixels
    // each way.
    c->setSize(Rect(-3, -4, 13, 12));
    c->image.fillRect(c->image.getRect(), pixel);
    memset(c->getMask(), 0xff, c->maskBytes());
    return c;
  }

  // Member order matters: the overlay is given the address of screen, and before copies its
  // pixels, so screen must be constructed first.
  struct CursorOverlay : ::testing::Test {
    CursorOverlay() : overlay(&screen), before(screen.pixels()) { overlay.setCursor(makeCursor()); }
    Screen screen;
    rfb::CursorOverlay overlay;
    Bytes before;
  };

  TEST_F(CursorOverlay, PlacesTheHotspotAtThePositionClippedToTheBuffer) {
    struct Case {
      Point pos;
      // At (10, 10) the edges are 10-3, 10-4, 10+13 and 10+12. At (39, 29) the cursor would reach
      // (52, 41) and is cut at the buffer's 40 x 30.
      Rect drawn;
    } cases[] = {
      {Point(10, 10), Rect(7, 6, 23, 22)},
      {Point(0, 0), Rect(0, 0, 13, 12)},
      {Point(39, 29), Rect(36, 25, 40, 30)},
    };
    for (const Case& c : cases) {
      overlay.moveTo(c.pos);
      EXPECT_EQ(c.drawn, overlay.getDrawnRect());
      EXPECT_EQ(0x00ff00ffu, screen.fb.getPixel(c.pos));
    }
  }

  TEST_F(CursorOverlay, ShowAndHideReportOnceEach) {
    overlay.moveTo(Point(10, 10));
    // moveTo has already drawn and reported the cursor, so show adds no second report.
    overlay.show();
    EXPECT_EQ(std::vector<Rect>({Rect(7, 6, 23, 22)}), screen.takeDamage());
    overlay.hide();
    overlay.hide();
    EXPECT_EQ(std::vector<Rect>({Rect(7, 6, 23, 22)}), screen.takeDamage());
    EXPECT_EQ(before, screen.pixels());
  }

  TEST_F(CursorOverlay, MovesReportTheOldPlaceThenTheNew) {
    overlay.moveTo(Point(10, 10));
    screen.takeDamage();
    overlay.moveTo(Point(10, 10));
    EXPECT_TRUE(screen.takeDamage().empty());
    overlay.moveTo(Point(12, 11));
    // The two places overlap but are reported separately, not as one united rectangle.
    EXPECT_EQ(std::vector<Rect>({Rect(7, 6, 23, 22), Rect(9, 7, 25, 23)}), screen.takeDamage());
  }

  // The save-under puts back exactly what was there, through overlapping
  // moves, shape changes and clipped positions.
  TEST_F(CursorOverlay, HidingRestoresThePicture) {
    // (-2, 28) is cut at the left and bottom, leaving (0, 24) to (11, 30); (38, 1) is cut at the
    // top and right.
    const Point path[] = {Point(5, 5), Point(6, 7), Point(-2, 28), Point(38, 1), Point(20, 15)};
    for (const Point& p : path) {
      overlay.moveTo(p);
      EXPECT_NE(before, screen.pixels());
    }
    // Changing the shape takes the old cursor off the screen, and the new one appears only with
    // show.
    overlay.setCursor(makeCursor(0x00123456));
    EXPECT_EQ(before, screen.pixels());
    overlay.show();
    overlay.moveTo(Point(21, 16));
    overlay.hide();
    EXPECT_EQ(before, screen.pixels());
  }

  TEST_F(CursorOverlay, OutsideTheBufferNothingIsDrawnUntilItComesBack) {
    overlay.moveTo(Point(100, 100));
    EXPECT_FALSE(overlay.isDrawn());
    EXPECT_EQ(before, screen.pixels());
    std::vector<Rect> damage = screen.takeDamage();
    ASSERT_EQ(1u, damage.size());
    // A position wholly outside still makes one report, with an empty rectangle. Repeating that
    // move reports again, unlike repeating a move while the cursor is drawn.
    EXPECT_TRUE(damage[0].is_empty());
    overlay.moveTo(Point(100, 100));
    EXPECT_EQ(1u, screen.takeDamage().size());
    overlay.moveTo(Point(4, 4));
    EXPECT_TRUE(overlay.isDrawn());
    // Nothing was drawn before, so only the new place is reported.
    EXPECT_EQ(std::vector<Rect>({Rect(1, 0, 17, 16)}), screen.takeDamage());
  }

  TEST_F(CursorOverlay, WithoutACursorShowDoesNothing) {
    overlay.moveTo(Point(10, 10));
    // Removing the shape also restores the pixels under the cursor that was drawn.
    overlay.setCursor(nullptr);
    EXPECT_FALSE(overlay.isDrawn());
    EXPECT_EQ(before, screen.pixels());
    screen.takeDamage();
    overlay.show();
    overlay.moveTo(Point(11, 11));
    EXPECT_TRUE(screen.takeDamage().empty());
  }

  // The overlay holds its shape with the session: letting go of the
  // session's reference keeps it drawable.
  TEST_F(CursorOverlay, SharesTheCursorWithTheSession) {
    std::shared_ptr<rfb::Cursor> shape = makeCursor(0x000000ff);
    std::weak_ptr<rfb::Cursor> watch = shape;
    overlay.setCursor(shape);
    // From here the overlay holds the only reference, which is why the weak pointer expires once
    // its cursor is set to null.
    shape.reset();
    overlay.moveTo(Point(10, 10));
    EXPECT_EQ(0x000000ffu, screen.fb.getPixel(Point(10, 10)));
    overlay.setCursor(nullptr);
    EXPECT_TRUE(watch.expired());
  }

}
