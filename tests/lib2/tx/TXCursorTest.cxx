// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/tx/TXCursor.h"

#include "lib2/rfb/CursorWithAlpha.h"
#include "lib2/rfb/CursorWithMask.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWindow.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <X11/extensions/Xfixes.h>

#include <cstring>
#include <memory>

using txtest::inChild;

namespace {

// What the server shows for a cursor: defined on a window under the
// pointer and read back through XFIXES.
struct Shown {
  // A failed read leaves these defaults, and neither a width of 0 nor a hotspot of -1 matches an
  // expected value, so it can't pass for a cursor.
  int width = 0, height = 0, xhot = -1, yhot = -1;
  std::vector<uint32_t> pixels;
  // Row-major and unchecked: callers assert the width first, as an empty result has no pixels to
  // index.
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Shown show(tx::TXCursor& cursor)
{
  static TXWindow* window = nullptr;
  if (!window) {
    window = new TXWindow(200, 200, nullptr, 0, true);  // for the test's life
    window->map();
  }
  cursor.defineOn(window->xWindow);
  // The server shows the cursor of the window under the pointer, so the pointer goes to the middle
  // of the 200x200 window. The sync has both requests carried out before the image is read.
  XWarpPointer(toolkitDisplay, None, window->xWindow, 0, 0, 0, 0, 100, 100);
  XSync(toolkitDisplay, False);
  Shown shown;
  XFixesCursorImage* image = XFixesGetCursorImage(toolkitDisplay);
  if (!image)
    return shown;
  shown.width = image->width;
  shown.height = image->height;
  shown.xhot = image->xhot;
  shown.yhot = image->yhot;
  // XFIXES gives each 32-bit ARGB pixel in an unsigned long, so the cast drops the unused upper
  // half where long has 64 bits.
  for (int i = 0; i < image->width * image->height; i++)
    shown.pixels.push_back(static_cast<uint32_t>(image->pixels[i]));
  XFree(image);
  return shown;
}

// A 16x16 black cursor whose leftmost column is white.
std::unique_ptr<rfb::CursorWithMask> twoColour(const rfb::Rect& r)
{
  std::unique_ptr<rfb::CursorWithMask> c(new rfb::CursorWithMask);
  c->image.setPF(rfb::PixelFormat::rgb888());
  c->setSize(r);
  // Setting all mask bits makes the whole shape opaque, which the tests see as an alpha of 0xFF.
  memset(c->getMask(), 0xFF, c->maskBytes());
  c->image.fillRect(r, 0x000000);
  c->image.fillRect(rfb::Rect(r.tl.x, r.tl.y, r.tl.x + 1, r.br.y), 0xFFFFFF);
  return c;
}

} // namespace

TEST(TXCursor, TwoColourCursorKeepsColumnsAndClampsHotspot)
{
  inChild([] {
    struct Case { rfb::Rect rect; int xhot, yhot; };
    // The hotspot is the origin's place inside the rectangle, clamped to it: a corner of (-3, -5)
    // gives (3, 5), (5, 5) would give -5 and becomes 0, and -40 would give 40 and becomes 15, the
    // last column.
    for (const Case& c : {Case{rfb::Rect(-3, -5, 13, 11), 3, 5},
                          Case{rfb::Rect(5, 5, 21, 21), 0, 0},
                          Case{rfb::Rect(-40, -2, -24, 14), 15, 2}}) {
      std::unique_ptr<rfb::CursorWithMask> shape = twoColour(c.rect);
      tx::TXCursor cursor(shape.get());
      Shown shown = show(cursor);
      ASSERT_EQ(shown.width, 16);
      EXPECT_EQ(shown.xhot, c.xhot);
      EXPECT_EQ(shown.yhot, c.yhot);
      for (int y : {0, 7, 15}) {
        EXPECT_EQ(shown.at(0, y), 0xFFFFFFFFu) << y;
        EXPECT_EQ(shown.at(1, y), 0xFF000000u) << y;
        EXPECT_EQ(shown.at(8, y), 0xFF000000u) << y;
      }
    }
  });
}

TEST(TXCursor, EmptyCursorIsAValidInvisibleCursor)
{
  inChild([] {
    tx::TXCursor cursor(&rfb::emptyCursor());
    // An X cursor of 0 is None, with which a window shows its parent's cursor instead of hiding
    // the pointer.
    EXPECT_NE(cursor.xCursor, 0u);
    Shown shown = show(cursor);
    ASSERT_EQ(shown.width, 1);
    EXPECT_EQ(shown.at(0, 0) >> 24, 0u);
  });
}

TEST(TXCursor, AlphaCursorNeedsTheCursorLibrary)
{
  inChild([] {
    std::unique_ptr<rfb::CursorWithMask> first = twoColour(rfb::Rect(0, 0, 16, 16));
    tx::TXCursor cursor(first.get());
    Cursor before = cursor.xCursor;

    rfb::CursorWithAlpha shape(rfb::PixelFormat::argb8888(), rfb::Rect(-1, -2, 3, 2));
    // The colour is premultiplied, as Xcursor expects: red 0x40 under alpha 0x80. It should
    // therefore come back unchanged.
    shape.image.fillRect(shape.image.getRect(), 0x80400000);
    shape.image.fillRect(rfb::Rect(-1, -2, 0, 2), 0xFF00FF00);
    bool made = cursor.createCursor(&shape);
    EXPECT_EQ(made, tx::xcursorSupportsArgb(toolkitDisplay));
    // Without ARGB support the call must fail and leave the earlier cursor in place.
    if (!made) {
      EXPECT_EQ(cursor.xCursor, before);
      return;
    }
    EXPECT_NE(cursor.xCursor, before);
    Shown shown = show(cursor);
    ASSERT_EQ(shown.width, 4);
    EXPECT_EQ(shown.xhot, 1);
    EXPECT_EQ(shown.yhot, 2);
    EXPECT_EQ(shown.at(0, 0), 0xFF00FF00u);
    EXPECT_EQ(shown.at(2, 3), 0x80400000u);
  });
}
