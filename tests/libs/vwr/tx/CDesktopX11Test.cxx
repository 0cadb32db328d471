// gtest and the scripted server before Xlib, whose macros break them.
#include <gtest/gtest.h>
#include "tests/support/ScriptedServer.h"

namespace {
// Named here, before Xlib defines ClientMessage as a number.
zortest::Predicate updateRequests() {
  return zortest::is(zortest::ClientMessage::Kind::FramebufferUpdateRequest);
}
// Requests for the whole picture, of the given size or of any.
zortest::Predicate fullRequests(int w = 0, int h = 0) {
  return [w, h](const zortest::ClientMessage& m) {
    return m.kind == zortest::ClientMessage::Kind::FramebufferUpdateRequest && !m.incremental &&
           (!w || (m.w == w && m.h == h));
  };
}
zortest::Predicate keyEvents() { return zortest::is(zortest::ClientMessage::Kind::KeyEvent); }
} // namespace

#include "libs/vwr/tx/CDesktopX11.h"

#include "lib1/io/FdSelectManager.h"
#include "lib1/io/TcpConnector.h"
#include "lib1/os/SignalHandler.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Time.h"
#include "lib1/plat/TimerManager.h"
#include "lib2/rfb/CursorWithAlpha.h"
#include "lib2/rfb/CursorWithMask.h"
#include "lib2/tx/TXUtil.h"
#include "libs/rfbsec/CSecTypeNone.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CSession.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/libs/vwr/SessionHarness.h"
#include "tests/support/InputRecorder.h"
#include "tests/support/Wait.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using txtest::converse;
using txtest::inChild;
using txtest::Peer;
using txtest::pixelAt;
using txtest::placement;

namespace {

const uint32_t red = 0xff0000, green = 0x00ff00, blue = 0x0000ff, white = 0xffffff;

// The window's maximum size hint, (0, 0) without one.
rfb::Point maxSize(TXWindow& window)
{
  XSync(toolkitDisplay, False);
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(toolkitDisplay, window.xWindow, &hints, &supplied);
  if (!(hints.flags & PMaxSize)) return rfb::Point();
  return rfb::Point(hints.max_width, hints.max_height);
}

// The window with a counter on the calls the session makes.
struct CountingDesktop : vwr::CDesktopX11 {
  void drawDamage(const rfb::Region& damage) override {
    draws++;
    lastRects = damage.numRects();
    vwr::CDesktopX11::drawDamage(damage);
  }
  void bell() override {
    bells++;
    if (onBell) onBell();
  }
  bool setCursor() override { return canShowCursor && vwr::CDesktopX11::setCursor(); }
  bool resize(const rfb::Point& size) override {
    resizes++;
    return vwr::CDesktopX11::resize(size);
  }
  // Each exposure handled is one redraw: those queued behind it are drawn
  // with it.
  void handleEvent(TXWindow* w, XEvent* event) override {
    if (event->type == Expose) redraws++;
    vwr::CDesktopX11::handleEvent(w, event);
  }
  int draws = 0, lastRects = 0, bells = 0, resizes = 0, redraws = 0;
  bool canShowCursor = true;
  std::function<void()> onBell;
};

// A shown session window without a connection; the test plays the
// decoders by writing into the render buffer.
struct Rig {
  explicit Rig(rfb::Point size) {
    session.setDesktopSize(nullptr, size);
    session.applyDesktopSize();
    desktop.show();
    txtest::pump();
  }
  void scale(const char* text) {
    session.options.scaling.setParam(text, plat::PreferencePriority);
    session.applyOptions();
    txtest::pump();
  }
  // Fills r with the colour and reports it as a decoder would.
  void paint(const rfb::Rect& r, uint32_t colour) {
    session.renderBuffer->fillRect(r, colour);
    session.rectDamaged(r);
  }
  void expireDamageTimer() {
    ASSERT_TRUE(session.damageTimer.isRunning());
    zortest::expireTimer(timers, session.damageTimer);
  }
  Window xw() { return desktop.window.xWindow; }

  plat::TimerManager timers;
  CountingDesktop desktop;
  vwr::CSession session{nullptr, &desktop, nullptr};
};

const std::string& displayWithoutShm()
{
  static std::unique_ptr<zortest::Xvfb> xvfb;
  if (!xvfb) {
    zortest::Xvfb::Options options;
    options.width = 1024;
    options.height = 768;
    options.mitShm = false;
    xvfb = std::make_unique<zortest::Xvfb>(options);
  }
  return xvfb->display();
}

class CDesktopX11Shm : public ::testing::TestWithParam<bool> {
protected:
  void run(const std::function<void()>& body) {
    inChild(GetParam() ? txtest::sharedDisplay() : displayWithoutShm(), body);
  }
};

} // namespace

TEST(CDesktopX11, LayoutCentresTheViewportInTheWorkArea)
{
  zortest::Xvfb::Options options;
  options.width = 2200;
  options.height = 1300;
  zortest::Xvfb xvfb(options);
  inChild(xvfb.display(), [] {
    long area[4] = {0, 0, 1920, 1080};
    XChangeProperty(toolkitDisplay, DefaultRootWindow(toolkitDisplay), atomNetWorkarea(),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
    Rig rig(rfb::Point(1920, 1080));
    TXViewport& viewport = rig.desktop.viewport;
    EXPECT_EQ(placement(viewport.xWindow), rfb::Rect(3, 12, 3 + 1914, 12 + 1056));
    EXPECT_EQ(maxSize(viewport), rfb::Point(1920, 1080));
    EXPECT_EQ(placement(rig.desktop.window.xWindow), rfb::Rect(0, 0, 1920, 1080));

    rig.scale("Fit");
    EXPECT_EQ(maxSize(viewport), rfb::Point());
    // Fit shows the whole desktop in the viewport.
    EXPECT_EQ(rig.desktop.window.width, viewport.width);
    EXPECT_TRUE(rig.desktop.isScaled());

    rig.scale("None");
    EXPECT_EQ(maxSize(viewport), rfb::Point(1920, 1080));
    rig.session.setFullScreen(true);
    EXPECT_EQ(maxSize(viewport), rfb::Point());
    EXPECT_TRUE(rig.desktop.fullScreen.fullScreen);

    // Without the window manager's full-screen state, a dialog's request
    // leaves full screen.
    ASSERT_FALSE(rig.desktop.fullScreen.useWmState);
    rig.session.options.relativePtr.setValue(true, plat::PreferencePriority);
    rig.desktop.requestExitFullScreen();
    EXPECT_FALSE(rig.session.options.fullScreen);
    EXPECT_FALSE(rig.session.options.relativePtr);
    EXPECT_FALSE(rig.desktop.fullScreen.fullScreen);
  });
}

namespace {

// What a window manager hears of the window: a second client watching
// the top-level window counts its hint changes and its configurations
// (with no manager running, moves and resizes are made at once).
struct ManagerView {
  explicit ManagerView(Window w) : d(XOpenDisplay(DisplayString(toolkitDisplay))), w(w) {
    XSelectInput(d, w, PropertyChangeMask | StructureNotifyMask);
    XSync(d, False);
  }
  ~ManagerView() { XCloseDisplay(d); }
  // Reads what has come since the last call.
  void read() {
    XSync(toolkitDisplay, False);
    XSync(d, False);
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == PropertyNotify && e.xproperty.atom == XA_WM_NORMAL_HINTS) hintChanges++;
      if (e.type == ConfigureNotify && e.xconfigure.window == w) configures++;
    }
  }
  Display* d;
  Window w;
  int hintChanges = 0, configures = 0;
};

} // namespace

// Size changes in quick succession reach the window manager as the size in
// force when the layout interval ends: a flood of them costs the top-level
// window one layout at most at its start and one at its end, not one each,
// and the last size is laid out as any other.
TEST(CDesktopX11, AFloodOfSizeChangesIsLaidOutAtABoundedRate)
{
  inChild([] {
    Rig rig(rfb::Point(320, 240));
    TXViewport& viewport = rig.desktop.viewport;
    ManagerView manager(viewport.xWindow);
    const rfb::Point sizes[] = {{2000, 1500}, {100, 80}};
    for (int i = 0; i < 60; i++) {
      rig.session.setDesktopSize(nullptr, sizes[i % 2]);
      rig.session.applyDesktopSize();
    }
    manager.read();
    // At most a move, a resize and three hint changes for the first.
    EXPECT_LE(manager.configures, 2);
    EXPECT_LE(manager.hintChanges, 3);
    // The picture follows each size at once.
    EXPECT_EQ(placement(rig.xw()).width(), 100);
    EXPECT_EQ(placement(rig.xw()).height(), 80);
    ASSERT_TRUE(rig.desktop.layoutTimer.isRunning());
    zortest::expireTimer(rig.timers, rig.desktop.layoutTimer);
    manager.read();
    EXPECT_LE(manager.configures, 4);
    EXPECT_LE(manager.hintChanges, 6);
    EXPECT_EQ(maxSize(viewport), rfb::Point(100, 80));
    const rfb::Rect top = placement(viewport.xWindow);
    EXPECT_EQ(top.width(), 100);
    EXPECT_EQ(top.height(), 80);

    // A change after a quiet interval is laid out at once.
    rig.desktop.lastLayout -= int64_t(vwr::CDesktopX11::layoutIntervalMs) * plat::ticksPerMs;
    rig.session.setDesktopSize(nullptr, rfb::Point(300, 200));
    rig.session.applyDesktopSize();
    EXPECT_FALSE(rig.desktop.layoutTimer.isRunning());
    EXPECT_EQ(maxSize(viewport), rfb::Point(300, 200));
  });
}

// Scaled to the window, a flood of size changes from the server redraws
// the picture as often as the window is laid out, not for each change.
// The sizes share one shape and shrink, so that between layouts the
// picture keeps its size in the window and at each nothing newly shown is
// exposed besides.
TEST(CDesktopX11, ScaledAFloodOfSizeChangesRedrawsOncePerLayout)
{
  inChild([] {
    Rig rig(rfb::Point(320, 240));
    rig.scale("AspectFit");
    rig.desktop.redraws = 0;
    int layouts = 0;
    for (int i = 1; i <= 60; i++) {
      const int64_t laidOut = rig.desktop.lastLayout;
      rig.session.setDesktopSize(nullptr, rfb::Point(320 - 4 * i, 240 - 3 * i));
      rig.session.applyDesktopSize();
      // A layout interval ends now and then (on a busy machine others end
      // by themselves); the window's events come between the server's
      // messages.
      if (i % 10 == 0 && rig.desktop.layoutTimer.isRunning())
        zortest::expireTimer(rig.timers, rig.desktop.layoutTimer);
      if (rig.desktop.lastLayout != laidOut) layouts++;
      txtest::pump();
    }
    txtest::pump();
    EXPECT_GE(layouts, 5);
    EXPECT_EQ(rig.desktop.redraws, layouts);
  });
}

TEST_P(CDesktopX11Shm, DamageReachesTheWindowInOneDraw)
{
  run([] {
    Rig rig(rfb::Point(400, 300));
    ASSERT_FALSE(rig.desktop.isScaled());
    rig.paint(rfb::Rect(10, 10, 50, 40), red);
    rig.paint(rfb::Rect(100, 100, 150, 120), blue);
    rig.expireDamageTimer();
    EXPECT_EQ(rig.desktop.draws, 1);
    EXPECT_EQ(rig.desktop.lastRects, 2);
    EXPECT_FALSE(rig.session.damageTimer.isRunning());
    EXPECT_EQ(pixelAt(rig.xw(), 20, 20), red);
    EXPECT_EQ(pixelAt(rig.xw(), 149, 119), blue);

    // A copy within the buffer, as CopyRect does.
    rig.session.renderBuffer->copyRect(rfb::Rect(200, 10, 240, 40), rfb::Point(190, 0));
    rig.session.rectDamaged(rfb::Rect(200, 10, 240, 40));
    rig.session.flushDamage();
    EXPECT_EQ(pixelAt(rig.xw(), 239, 39), red);

    // Damage left outside a desktop that shrank is dropped.
    rig.session.rectDamaged(rfb::Rect(300, 250, 390, 290));
    rig.session.setDesktopSize(nullptr, rfb::Point(200, 150));
    rig.session.applyDesktopSize();
    rig.session.flushDamage();
    EXPECT_EQ(rig.desktop.draws, 2);
  });
}

TEST_P(CDesktopX11Shm, ScaledDrawingGoesThroughStrips)
{
  run([] {
    Rig rig(rfb::Point(400, 400));
    rig.scale("50%");
    ASSERT_TRUE(rig.desktop.isScaled());
    EXPECT_EQ(rig.desktop.image.height(), int(vwr::CDesktopX11::stripHeight));
    EXPECT_EQ(rig.desktop.image.width(), 200);
    EXPECT_EQ(placement(rig.desktop.window.xWindow), rfb::Rect(0, 0, 200, 200));

    rfb::FullFramePixelBuffer* pb = rig.session.renderBuffer;
    ASSERT_EQ(pb, rig.desktop.framebuffer.get());
    pb->fillRect(pb->getRect(), green);
    rig.desktop.drawRect(rfb::Rect(0, 0, 200, 200));
    pb->fillRect(pb->getRect(), red);
    // 100 rows: a full strip and one of 36.
    rig.desktop.drawRect(rfb::Rect(0, 0, 200, 100));
    for (int y : {0, 63, 64, 99})
      EXPECT_EQ(pixelAt(rig.xw(), 150, y), red) << y;
    EXPECT_EQ(pixelAt(rig.xw(), 150, 100), green);

    // Damage is scaled outward to every window pixel it touches.
    rig.paint(rfb::Rect(2, 300, 6, 304), blue);
    rig.session.flushDamage();
    EXPECT_EQ(pixelAt(rig.xw(), 1, 150), blue);
    EXPECT_EQ(pixelAt(rig.xw(), 2, 151), blue);
  });
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutShm, CDesktopX11Shm, ::testing::Values(true, false));

TEST(CDesktopX11, DamageMapsOutwardToWindowPixels)
{
  struct Case { rfb::Rect in; rfb::Point src, dst; rfb::Rect out; };
  const Case cases[] = {
    {{1, 0, 3, 1}, {1000, 1000}, {500, 500}, {0, 0, 2, 1}},
    {{0, 0, 1000, 1000}, {1000, 1000}, {500, 500}, {0, 0, 500, 500}},
    {{5, 5, 6, 6}, {10, 10}, {30, 30}, {15, 15, 18, 18}},
    {{4, 4, 4, 9}, {10, 10}, {5, 5}, {2, 2, 2, 2}},
    // Largest sizes: the products need more than 32 bits.
    {{32766, 0, 32767, 1}, {32767, 32767}, {32767, 32767}, {32766, 0, 32767, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vwr::CDesktopX11::scaleRect(c.in, c.src, c.dst), c.out)
      << c.in.tl.x << "," << c.in.tl.y;
}

// The window shows the picture again at the new scale by itself: resized
// to it, it keeps its pixels.
TEST(CDesktopX11, TogglingScalingKeepsThePicture)
{
  inChild([] {
    Rig rig(rfb::Point(300, 200));
    rig.paint(rfb::Rect(0, 0, 150, 200), red);
    rig.paint(rfb::Rect(150, 0, 300, 200), blue);
    rig.session.flushDamage();

    rig.scale("50%");
    ASSERT_TRUE(rig.desktop.framebuffer);
    EXPECT_EQ(rig.session.renderBuffer->getPixel(rfb::Point(10, 10)), red);
    EXPECT_EQ(rig.session.renderBuffer->getPixel(rfb::Point(290, 190)), blue);
    txtest::pump();
    EXPECT_EQ(pixelAt(rig.xw(), 10, 10), red);
    EXPECT_EQ(pixelAt(rig.xw(), 140, 90), blue);

    rig.scale("None");
    EXPECT_FALSE(rig.desktop.framebuffer);
    EXPECT_EQ(rig.session.renderBuffer, &rig.desktop.image);
    EXPECT_EQ(rig.desktop.image.getPixel(rfb::Point(290, 190)), blue);
    txtest::pump();
    EXPECT_EQ(pixelAt(rig.xw(), 10, 10), red);
    EXPECT_EQ(pixelAt(rig.xw(), 290, 190), blue);

    rig.scale("150x50");
    txtest::pump();
    EXPECT_EQ(pixelAt(rig.xw(), 70, 25), red);
    EXPECT_EQ(pixelAt(rig.xw(), 80, 25), blue);
  });
}

// The picture is redrawn whole, once, when the window's size changes its
// scale, as a window manager or full screen changes it: the window keeps
// its pixels at a size change, showing the old scale cut off or beside the
// new. The framebuffer is repainted green unseen first, so that only what
// is drawn again shows green. Without scaling, and at a scale of its own,
// the window keeps what it shows.
TEST(CDesktopX11, AChangeOfScaleRedrawsTheWholeWindowOnce)
{
  inChild([] {
    struct Case {
      const char* scaling;
      rfb::Point viewport;
      bool rescaled;
    };
    const Case cases[] = {
      {"AspectFit", {200, 200}, true},
      {"Fit", {600, 200}, true},
      {"Fit", {150, 100}, true},
      {"None", {200, 100}, false},
      {"None", {500, 400}, false},
      {"50%", {500, 400}, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.scaling) + " " + std::to_string(c.viewport.x));
      Rig rig(rfb::Point(300, 200));
      rig.scale(c.scaling);
      rig.paint(rfb::Rect(0, 0, 300, 200), red);
      rig.session.flushDamage();
      txtest::pump();
      rig.session.renderBuffer->fillRect(rfb::Rect(0, 0, 300, 200), green);
      rig.desktop.redraws = 0;
      XResizeWindow(toolkitDisplay, rig.desktop.viewport.xWindow, c.viewport.x, c.viewport.y);
      txtest::pump();
      txtest::pump();
      // The far corner of what the viewport shows of the window (or near
      // it, without scrollbars) and the middle. Mapped, the scrollbars
      // expose the window's edges where they were first.
      const rfb::Rect window = placement(rig.xw());
      const int bar = TXViewport::scrollbarWidth;
      const rfb::Point corner(std::min(window.width(), c.viewport.x - bar) - 1,
                              std::min(window.height(), c.viewport.y - bar) - 1);
      const uint32_t colour = c.rescaled ? green : red;
      EXPECT_EQ(pixelAt(rig.xw(), corner.x / 2, corner.y / 2), colour);
      EXPECT_EQ(pixelAt(rig.xw(), corner.x, corner.y), colour);
      // Made larger, the window's new part is exposed as well, maybe apart.
      if (c.rescaled && window.width() <= 300) {
        EXPECT_EQ(rig.desktop.redraws, 1);
      }
    }
  });
}

// A huge desktop shrunk to a few window pixels, each the mean of a
// 2048x2048 area, with a strip of it painted white: a strip too narrow to
// move a pixel by half a level is drawn black without scaling the area,
// and the window shows exactly what scaling it would give.
TEST(CDesktopX11, AHugeDesktopShrunkToAFewPixelsShowsItsPaintedStrip)
{
  inChild([] {
    struct Case { int width; uint32_t shown; };
    // 255 x width / 2048, rounded.
    const Case cases[] = {{1, 0}, {3, 0}, {4, 0}, {8, 0x010101}, {2048, white}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.width);
      Rig rig(rfb::Point(4096, 4096));
      rig.scale("2x2");
      ASSERT_TRUE(rig.desktop.framebuffer);
      rig.paint(rfb::Rect(0, 0, c.width, 4096), white);
      rig.session.flushDamage();
      EXPECT_EQ(pixelAt(rig.xw(), 0, 0), c.shown);
      EXPECT_EQ(pixelAt(rig.xw(), 1, 0), 0u);
    }
  });
}

TEST(CDesktopX11, ColourMapChangesCoalesceIntoOneRedraw)
{
  inChild([] {
    Rig rig(rfb::Point(100, 100));
    rig.session.renderBuffer->fillRect(rfb::Rect(0, 0, 100, 100), white);
    rig.desktop.colourMapChanged(0, 16);
    ASSERT_TRUE(rig.desktop.colourMapTimer.isRunning());
    EXPECT_EQ(rig.desktop.colourMapTimer.getInterval(), 100);
    int64_t due = rig.desktop.colourMapTimer.due;
    rig.desktop.colourMapChanged(16, 16);
    rig.desktop.colourMapChanged(0, 1);
    EXPECT_EQ(rig.desktop.colourMapTimer.due, due);

    zortest::expireTimer(rig.timers, rig.desktop.colourMapTimer);
    EXPECT_FALSE(rig.desktop.colourMapTimer.isRunning());
    EXPECT_EQ(pixelAt(rig.xw(), 0, 0), white);
    EXPECT_EQ(pixelAt(rig.xw(), 99, 99), white);
  });
}

TEST(CDesktopX11, TooLargeDesktopIsRefusedAndTheWindowKept)
{
  inChild([] {
    Rig rig(rfb::Point(64, 48));
    for (rfb::Point size : {rfb::Point(40000, 10), rfb::Point(10, 65535), rfb::Point(-1, 5)}) {
      try {
        rig.desktop.resize(size);
        ADD_FAILURE() << size.x << "x" << size.y << " accepted";
      } catch (plat::Exception& e) {
        EXPECT_NE(std::string(e.str()).find("too large"), std::string::npos) << e.str();
      }
    }
    EXPECT_EQ(rig.session.renderBuffer->getRect(), rfb::Rect(0, 0, 64, 48));

    // Sizes beyond what X can show are clamped, in pixels and in percent.
    rig.scale("99999x99999");
    EXPECT_EQ(rig.desktop.scaledSize(), rfb::Point(32767, 32767));
    rig.scale("100000%");
    EXPECT_EQ(rig.desktop.scaledSize(), rfb::Point((64 * 32767 + 50) / 100, (48 * 32767 + 50) / 100));
  });
}

TEST(CDesktopX11, ServerCursorBecomesAnXCursorElseAnOverlay)
{
  inChild([] {
    Rig rig(rfb::Point(200, 200));
    EXPECT_FALSE(rig.desktop.setCursor());
    std::shared_ptr<rfb::Cursor> shape(rfb::dotCursor().clone());
    rig.session.setCursor(nullptr, shape);
    EXPECT_NE(rig.desktop.serverCursor.xCursor, 0u);
    EXPECT_FALSE(rig.session.cursorOverlay.isDrawn());
    // Scaled, the shape is scaled with the picture.
    rig.scale("50%");
    EXPECT_TRUE(rig.desktop.setCursor());
    rig.scale("None");

    // A window that cannot show the shape: the session draws it, and hides
    // it before a rectangle over it is decoded.
    rig.desktop.canShowCursor = false;
    rig.session.setCursor(nullptr, shape);
    rig.session.pointerEvent(rfb::Point(100, 100), 0, false);
    ASSERT_TRUE(rig.session.cursorOverlay.isDrawn());
    rig.session.getRenderingHandler(nullptr, rfb::Rect(0, 0, 50, 50));
    EXPECT_TRUE(rig.session.cursorOverlay.isDrawn());
    rig.session.getRenderingHandler(nullptr, rfb::Rect(90, 90, 110, 110));
    EXPECT_FALSE(rig.session.cursorOverlay.isDrawn());
    rig.session.endRect(nullptr, rfb::Rect(90, 90, 110, 110), 0);
    EXPECT_TRUE(rig.session.cursorOverlay.isDrawn());

    // Without local cursors the server's shapes are ignored.
    rig.session.options.useLocalCursor.setValue(false, plat::PreferencePriority);
    std::shared_ptr<rfb::Cursor> other(rfb::dotCursor().clone());
    rig.session.setCursor(nullptr, other);
    EXPECT_NE(rig.session.cursor, other);
  });
}

TEST(CDesktopX11, TitleAndBell)
{
  inChild([] {
    Rig rig(rfb::Point(100, 100));
    rig.session.setDesktopName(nullptr, "remote desk");
    char* name = nullptr;
    XSync(toolkitDisplay, False);
    ASSERT_TRUE(XFetchName(toolkitDisplay, rig.desktop.viewport.xWindow, &name));
    EXPECT_STREQ(name, "remote desk");
    XFree(name);

    rig.session.options.acceptBell.setValue(false, plat::PreferencePriority);
    rig.session.bell(nullptr);
    EXPECT_EQ(rig.desktop.bells, 0);
    rig.session.options.acceptBell.setValue(true, plat::PreferencePriority);
    rig.session.bell(nullptr);
    EXPECT_EQ(rig.desktop.bells, 1);
  });
}

TEST(CDesktopX11, ServerCutTextIsPublishedWhileFocusedOrInGrace)
{
  inChild([] {
    Rig rig(rfb::Point(100, 100));
    converse(nullptr);
    Peer peer;
    Atom utf8 = peer.atom("UTF8_STRING");
    Atom property = peer.atom("_ZOR_TEST");
    auto read = [&](Atom selection, Atom target) {
      XDeleteProperty(peer.display, peer.window, property);
      XConvertSelection(peer.display, selection, target, property, peer.window, CurrentTime);
      XSync(peer.display, False);
      converse(nullptr);
      XSelectionEvent notify;
      if (!peer.selectionNotify(&notify) || notify.property == None) return std::string("<none>");
      return peer.property(peer.window, property);
    };

    rig.session.focusChanged(true);
    rig.session.serverCutText(nullptr, 9, "caf\xC3\xA9 ok!");
    EXPECT_EQ(read(atomClipboard(), utf8), "caf\xC3\xA9 ok!");
    EXPECT_EQ(read(XA_PRIMARY, XA_STRING), "caf\xE9 ok!");

    // Within the grace period after the focus went, text still arrives.
    rig.session.focusChanged(false);
    ASSERT_TRUE(rig.session.clipboardGraceTimer.isRunning());
    EXPECT_EQ(rig.session.clipboardGraceTimer.getInterval(), 1000);
    rig.session.serverCutText(nullptr, 5, "later");
    EXPECT_EQ(read(atomClipboard(), utf8), "later");

    // The grace period over (its expiry does nothing), text is dropped.
    zortest::expireTimer(rig.timers, rig.session.clipboardGraceTimer);
    EXPECT_FALSE(rig.session.clipboardGraceTimer.isRunning());
    rig.session.serverCutText(nullptr, 4, "gone");
    EXPECT_EQ(read(atomClipboard(), utf8), "later");

    rig.session.options.serverCutText.setValue(false, plat::PreferencePriority);
    rig.session.focusChanged(true);
    rig.session.serverCutText(nullptr, 3, "off");
    EXPECT_EQ(read(atomClipboard(), utf8), "later");
  });
}

TEST(CDesktopX11, EveryFormatReachesTheRenderBuffer)
{
  inChild([] {
    Rig rig(rfb::Point(64, 48));
    rfb::PixelFormat bigEndian(32, 24, true, true, 255, 255, 255, 16, 8, 0);
    rig.session.setPixelFormat(nullptr, bigEndian);
    EXPECT_EQ(rig.session.renderBuffer->getPf(), bigEndian);
    rig.scale("50%");
    EXPECT_EQ(rig.session.renderBuffer->getPf(), bigEndian);
    rig.session.setDesktopSize(nullptr, rfb::Point(80, 40));
    rig.session.applyDesktopSize();
    EXPECT_EQ(rig.session.renderBuffer->getPf(), bigEndian);
    EXPECT_EQ(rig.session.renderBuffer->getRect(), rfb::Rect(0, 0, 80, 40));

    // Colour-mapped pixels are scaled into the screen's own true colour.
    rig.session.setPixelFormat(nullptr, rfb::PixelFormat::pal8());
    EXPECT_EQ(rig.session.renderBuffer->getPf(), rfb::PixelFormat::pal8());
    EXPECT_EQ(rig.desktop.image.getPf(), rig.desktop.image.nativePF);
  });
}

// Input: XTest plays the user on the test display; what the window passes
// on is recorded at the end of the session's input chain.
namespace {

typedef zortest::InputRecorder::Pointer Sent;
typedef std::vector<Sent> SentPointers;
typedef zortest::InputRecorder::Key Key;

struct Recorder : rfb::InputFilter {
  void keyEvent(uint32_t keysym, bool down) override { record.keyEvent(keysym, down); }
  void pointerEvent(const rfb::Point& pos, int mask, bool relative) override {
    record.pointerEvent(pos, mask, relative);
  }
  zortest::InputRecorder record;
};

struct InputRig : Rig {
  explicit InputRig(rfb::Point size) : Rig(size) {
    int event, error, major, minor;
    EXPECT_TRUE(XTestQueryExtension(toolkitDisplay, &event, &error, &major, &minor));
    session.appendInputFilter(&recorder);
  }
  ~InputRig() {
    // The display outlives the test: nothing may stay pressed on it.
    for (unsigned int b : pressedButtons) XTestFakeButtonEvent(toolkitDisplay, b, False, CurrentTime);
    for (KeyCode k : pressedKeys) XTestFakeKeyEvent(toolkitDisplay, k, False, CurrentTime);
    XSync(toolkitDisplay, False);
    session.removeInputFilter(&recorder);
  }

  // The framebuffer window's rectangle on the screen.
  rfb::Rect onScreen() {
    XSync(toolkitDisplay, False);
    int x, y;
    Window child;
    XTranslateCoordinates(toolkitDisplay, xw(), DefaultRootWindow(toolkitDisplay), 0, 0, &x, &y,
                          &child);
    return rfb::Rect(x, y, x + desktop.window.width, y + desktop.window.height);
  }
  // Positions in the framebuffer window's coordinates.
  void moveTo(int x, int y) {
    rfb::Point o = onScreen().tl;
    moveOnScreen(o.x + x, o.y + y);
  }
  void moveOnScreen(int x, int y) {
    XTestFakeMotionEvent(toolkitDisplay, -1, x, y, CurrentTime);
    XSync(toolkitDisplay, False);
  }
  void button(unsigned int b, bool down) {
    XTestFakeButtonEvent(toolkitDisplay, b, down, CurrentTime);
    XSync(toolkitDisplay, False);
    if (down)
      pressedButtons.push_back(b);
    else
      pressedButtons.erase(std::remove(pressedButtons.begin(), pressedButtons.end(), b),
                           pressedButtons.end());
  }
  void key(KeyCode k, bool down) {
    XTestFakeKeyEvent(toolkitDisplay, k, down, CurrentTime);
    XSync(toolkitDisplay, False);
    if (down)
      pressedKeys.push_back(k);
    else
      pressedKeys.erase(std::remove(pressedKeys.begin(), pressedKeys.end(), k), pressedKeys.end());
  }
  rfb::Point pointerOnScreen() {
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask;
    XQueryPointer(toolkitDisplay, DefaultRootWindow(toolkitDisplay), &root, &child, &rx, &ry, &wx,
                  &wy, &mask);
    return rfb::Point(rx, ry);
  }
  // Takes what was sent so far.
  SentPointers sent() {
    SentPointers out;
    out.swap(recorder.record.pointers);
    return out;
  }
  bool keyboardGrabbed() { return keyboardGrabWindow == &desktop.window; }

  Recorder recorder;
  std::vector<unsigned int> pressedButtons;
  std::vector<KeyCode> pressedKeys;
};

void setGlobal(const char* name, const char* value) {
  ASSERT_TRUE(plat::Configuration::global()->set(name, value, plat::PreferencePriority)) << name;
}

} // namespace

TEST(CDesktopX11, ButtonsAndTheWheelSendTheirMaskBits)
{
  inChild([] {
    InputRig rig(rfb::Point(400, 300));
    rig.moveTo(100, 80);
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{100, 80, 0, false}}));
    EXPECT_TRUE(rig.desktop.pointerInside);

    rig.button(3, true);
    rig.button(3, false);
    rig.button(4, true);
    rig.button(4, false);
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{100, 80, 4, false}, {100, 80, 0, false},
                                        {100, 80, 8, false}, {100, 80, 0, false}}));
  });
}

TEST(CDesktopX11, ABurstOfMotionIsSentAsItsNewestPosition)
{
  inChild([] {
    InputRig rig(rfb::Point(400, 300));
    rig.moveTo(10, 10);
    txtest::pump();
    rig.sent();
    for (int i = 1; i <= 5; i++) rig.moveTo(10 + 20 * i, 10 + 10 * i);
    ASSERT_GE(XEventsQueued(toolkitDisplay, QueuedAlready), 5);
    handleXEvents();
    EXPECT_EQ(rig.sent(), SentPointers({{110, 60, 0, false}}));

    // A press or release queued between motions keeps its place.
    rig.moveTo(30, 30);
    rig.moveTo(40, 40);
    rig.button(1, true);
    rig.moveTo(50, 50);
    rig.moveTo(60, 60);
    rig.button(1, false);
    ASSERT_GE(XEventsQueued(toolkitDisplay, QueuedAlready), 6);
    handleXEvents();
    EXPECT_EQ(rig.sent(), SentPointers({{40, 40, 0, false}, {40, 40, 1, false},
                                        {60, 60, 1, false}, {60, 60, 0, false}}));

    // Scaled, window pixels become desktop pixels.
    rig.scale("50%");
    rig.sent();
    rig.moveTo(100, 31);
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{200, 62, 0, false}}));
  });
}

TEST(CDesktopX11, LeavingNearACornerPutsThePointerIntoIt)
{
  inChild([] {
    InputRig rig(rfb::Point(400, 300));
    ASSERT_EQ(rig.session.options.pointerCornerSnapThreshold, 30);
    ASSERT_GE(rig.onScreen().tl.y, 10);
    // With the button held the window keeps reporting the pointer after it
    // has left through the top edge.
    auto dragOut = [&rig] {
      rig.moveTo(20, 10);
      rig.button(1, true);
      txtest::pump();
      rig.sent();
      rig.moveTo(20, -8);
      txtest::pump();
      return rig.sent();
    };
    SentPointers out = dragOut();
    ASSERT_FALSE(out.empty());
    // Leaving lets go of no button while the drag goes on.
    for (const Sent& p : out) EXPECT_EQ(p, (Sent{0, 0, 1, false}));

    rig.moveTo(200, -8);
    rig.button(1, false);
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{200, 0, 1, false}, {200, 0, 0, false}}));

    // Without a button only the crossing reports where the pointer left.
    rig.moveTo(390, 150);
    txtest::pump();
    rig.sent();
    rig.moveOnScreen(rig.onScreen().br.x + 5, rig.onScreen().br.y + 5);
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{399, 299, 0, false}}));

    // A grab elsewhere (a menu opened from the keyboard) takes the pointer
    // away mid-drag: the release will never reach the window, so the
    // buttons are let go.
    rig.moveTo(200, 150);
    rig.button(1, true);
    txtest::pump();
    rig.sent();
    Display* dpy = toolkitDisplay;
    ASSERT_EQ(XGrabPointer(dpy, DefaultRootWindow(dpy), False, ButtonPressMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{200, 150, 0, false}}));
    XUngrabPointer(dpy, CurrentTime);
    rig.button(1, false);
    txtest::pump();
    rig.sent();

    // Without a threshold positions outside go on as they are.
    rig.session.options.pointerCornerSnapThreshold.setValue(0, plat::PreferencePriority);
    out = dragOut();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), (Sent{20, -8, 1, false}));
  });
}

TEST(CDesktopX11, RelativeModeGrabsThenSendsMovementsFromTheCentre)
{
  inChild([] {
    Display* dpy = toolkitDisplay;
    XChangePointerControl(dpy, True, True, 3, 2, 5);
    InputRig rig(rfb::Point(400, 300));
    rig.session.options.relativePtr.setValue(true, plat::PreferencePriority);
    rfb::Rect r = rig.onScreen();
    rfb::Point centre(DisplayWidth(dpy, DefaultScreen(dpy)) / 2,
                      DisplayHeight(dpy, DefaultScreen(dpy)) / 2);

    // The first event only grabs.
    rig.moveTo(100, 100);
    txtest::pump();
    EXPECT_TRUE(rig.desktop.hasPointer());
    EXPECT_TRUE(rig.keyboardGrabbed());
    EXPECT_FALSE(rig.desktop.warpPending);
    EXPECT_EQ(rig.sent(), SentPointers());
    int num, den, threshold;
    XGetPointerControl(dpy, &num, &den, &threshold);
    EXPECT_EQ(num * 100 + den * 10 + threshold, 111);

    // Two motions queued: the first warps to the centre, the second was
    // made before the warp and still counts from the first. Neither is
    // merged into the other.
    rig.moveTo(110, 105);
    rig.moveTo(130, 100);
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{10, 5, 0, true}, {20, -5, 0, true}}));
    // The warp's own motion moves nothing (and the session drops the empty
    // repeat) but makes the centre the new origin.
    txtest::pump();
    EXPECT_EQ(rig.pointerOnScreen(), centre);
    EXPECT_FALSE(rig.desktop.warpPending);
    EXPECT_EQ(rig.sent(), SentPointers());
    EXPECT_EQ(rig.desktop.lastPointerPos, centre - r.tl);

    // From the centre on, with a button held.
    rig.button(1, true);
    txtest::pump();
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{0, 0, 1, true}}));
    rig.moveOnScreen(centre.x + 7, centre.y - 3);
    txtest::pump();
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{7, -3, 1, true}}));
    EXPECT_EQ(rig.pointerOnScreen(), centre);
    rig.moveOnScreen(centre.x - 20, centre.y);
    rig.button(1, false);
    txtest::pump();
    txtest::pump();
    EXPECT_EQ(rig.sent(), SentPointers({{-20, 0, 1, true}, {0, 0, 0, true}}));
    EXPECT_EQ(rig.pointerOnScreen(), centre);

    // A second grab keeps the user's acceleration for the release.
    rig.desktop.setPointerGrab(true);
    rig.desktop.setPointerGrab(false);
    EXPECT_FALSE(rig.desktop.hasPointer());
    EXPECT_FALSE(rig.keyboardGrabbed());
    XGetPointerControl(dpy, &num, &den, &threshold);
    EXPECT_EQ(num * 100 + den * 10 + threshold, 325);

    // The next event grabs again.
    txtest::pump();
    rig.sent();
    rig.moveOnScreen(centre.x + 1, centre.y + 1);
    txtest::pump();
    EXPECT_TRUE(rig.desktop.hasPointer());
    EXPECT_EQ(rig.sent(), SentPointers());
  });
}

TEST(CDesktopX11, KeyboardGrabFollowsThePointerAndTheMode)
{
  struct Case { const char* mode; bool full, inside, grabbed; };
  const Case cases[] = {
    {"0", false, true, false}, {"0", true, true, false},
    {"1", false, true, false}, {"1", true, true, true}, {"1", true, false, false},
    {"2", false, true, true}, {"2", false, false, false}, {"2", true, true, true},
  };
  for (const Case& c : cases) {
    inChild([&c] {
      setGlobal("GrabKeyboard", c.mode);
      InputRig rig(rfb::Point(400, 300));
      rig.session.setFullScreen(c.full);
      txtest::pump();
      rfb::Rect r = rig.onScreen();
      rfb::Point outside(1020, 764);
      ASSERT_FALSE(r.contains(outside));
      rig.moveOnScreen(outside.x, outside.y);
      txtest::pump();
      EXPECT_FALSE(rig.keyboardGrabbed());
      if (c.inside) {
        rig.moveTo(50, 50);
        txtest::pump();
      }
      EXPECT_EQ(rig.keyboardGrabbed(), c.grabbed);
      if (c.grabbed) {
        // Leaving gives the keyboard back.
        rig.moveOnScreen(outside.x, outside.y);
        txtest::pump();
        EXPECT_FALSE(rig.keyboardGrabbed());
      }
    });
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "GrabKeyboard " << c.mode << (c.full ? " full screen" : " windowed")
                    << (c.inside ? ", pointer inside" : ", pointer outside");
      break;
    }
  }
}

TEST(CDesktopX11, LosingTheFocusReleasesHeldKeysSmallestKeycodeFirst)
{
  inChild([] {
    Display* dpy = toolkitDisplay;
    InputRig rig(rfb::Point(200, 100));
    XSetInputFocus(dpy, rig.xw(), RevertToParent, CurrentTime);
    txtest::pump();
    ASSERT_TRUE(rig.session.hasFocus);
    KeyCode a = XKeysymToKeycode(dpy, XK_a), b = XKeysymToKeycode(dpy, XK_b);
    KeyCode low = std::min(a, b), high = std::max(a, b);
    KeySym lowSym = low == a ? XK_a : XK_b, highSym = low == a ? XK_b : XK_a;
    rig.key(high, true);
    rig.key(low, true);
    txtest::pump();

    XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
    txtest::pump();
    EXPECT_FALSE(rig.session.hasFocus);
    const std::vector<Key> want = {{uint32_t(highSym), true}, {uint32_t(lowSym), true},
                                   {uint32_t(lowSym), false}, {uint32_t(highSym), false}};
    EXPECT_EQ(rig.recorder.record.keys, want);
  });
}

// Live sessions: the real connection against the scripted server, drawing
// into the window.
namespace {

struct LiveViewer {
  explicit LiveViewer(int port)
    : owner(&journal), session(&owner, &desktop, nullptr), none(&session.secTypeFactories, nullptr) {
    vwrtest::connectOverTcp(mgr, journal, session, alert, port);
    // Full colour whatever the line speed, so that pixels compare exactly.
    session.options.autoSelect.setValue(false, plat::PreferencePriority);
    session.options.fullColor.setValue(true, plat::PreferencePriority);
    session.start(nullptr, false);
  }
  ~LiveViewer() {
    session.closeAlert = &session.defaultCloseAlert;
    mgr.addSession(&session, false);
  }
  bool runUntil(const std::function<bool()>& done) {
    return vwrtest::pumpUntil(dispatcher, [&] {
      handleXEvents();
      return done();
    });
  }

  io::FdSelectManager dispatcher;
  vwrtest::Journal journal;
  vwr::CFeatureMgr mgr;
  vwrtest::TestOwner owner;
  CountingDesktop desktop;
  vwr::CSession session;
  rfbsec::CSecTypeNoneFactory none;
  vwrtest::ReasonAlert alert;
  // The first close reason's message, or "".
  std::string message() const { return alert.messages.empty() ? "" : alert.messages[0]; }
  // The first update is drawn: the connection has asked for the next.
  bool firstUpdateDrawn(const zortest::ScriptedServer& server) {
    return runUntil([&] { return server.count(updateRequests()) >= 2; });
  }
};

// Pixels of the picture that differ from what the window shows.
int mismatches(Window w, const zortest::Image& expected)
{
  XSync(toolkitDisplay, False);
  XImage* im = XGetImage(toolkitDisplay, w, 0, 0, expected.width(), expected.height(), AllPlanes,
                         ZPixmap);
  if (!im) return -1;
  int bad = 0;
  for (int y = 0; y < expected.height(); y++)
    for (int x = 0; x < expected.width(); x++) {
      const zortest::Rgba& c = expected.at(x, y);
      uint32_t want = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
      if ((static_cast<uint32_t>(XGetPixel(im, x, y)) & 0xffffff) != want) bad++;
    }
  XDestroyImage(im);
  return bad;
}

} // namespace

TEST(CDesktopX11, LiveRawAndCopyRectUpdatesReachTheWindow)
{
  inChild([] {
    zortest::ServerConfig config;
    config.width = 320;
    config.height = 240;
    config.desktopName = "live desk";
    zortest::ScriptedServer server(config);
    LiveViewer viewer(server.port());
    auto requests = [&] { return server.count(updateRequests()); };
    // The first update drawn lets the connection ask for the next one.
    ASSERT_TRUE(viewer.runUntil([&] { return requests() >= 2; }));
    EXPECT_EQ(mismatches(viewer.desktop.window.xWindow, server.image()), 0);
    XSync(toolkitDisplay, False);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(toolkitDisplay, viewer.desktop.viewport.xWindow, &name));
    EXPECT_STREQ(name, "live desk");
    XFree(name);

    zortest::Image expected = server.image();
    expected.copyRect({200, 100, 60, 40}, 10, 10);
    server.sendUpdate({zortest::UpdateRect::copy({200, 100, 60, 40}, 10, 10)});
    ASSERT_TRUE(viewer.runUntil([&] { return requests() >= 3; }))
      << viewer.message();
    EXPECT_EQ(mismatches(viewer.desktop.window.xWindow, expected), 0);

    server.sendBell();
    server.sendCutText("secret words");
    ASSERT_TRUE(viewer.runUntil([&] { return viewer.desktop.bells > 0; }));
  });
}

TEST(CDesktopX11, LiveBigEndianServerFormatIsShown)
{
  inChild([] {
    zortest::ServerConfig config;
    config.width = 64;
    config.height = 48;
    config.format = zortest::WirePixelFormat::rgb888BigEndian();
    zortest::ScriptedServer server(config);
    LiveViewer viewer(server.port());
    ASSERT_TRUE(viewer.firstUpdateDrawn(server));
    EXPECT_EQ(mismatches(viewer.desktop.window.xWindow, server.image()), 0);
  });
}

// Size changes that a later one supersedes before anything is drawn cost
// the window nothing: of forty changes read in one go, it takes only the
// last (a batch cut short on a busy machine may take one or two more).
TEST(CDesktopX11, LiveSizeChangesSupersededInOneBatchAreNotApplied)
{
  inChild([] {
    zortest::ServerConfig config;
    config.width = 320;
    config.height = 240;
    zortest::ScriptedServer server(config);
    LiveViewer viewer(server.port());
    ASSERT_TRUE(viewer.firstUpdateDrawn(server));
    const int before = viewer.desktop.resizes;
    for (int i = 0; i < 40; i++)
      server.sendUpdate({zortest::UpdateRect::withBody({0, 0, 1000 + 100 * i, 800 + 50 * i},
                                                       zortest::encoding::DesktopSize, {})});
    ASSERT_TRUE(server.waitForSession());
    ASSERT_TRUE(zortest::waitUntil([&] { return server.unsent() == 0; }));
    server.sendUpdate({zortest::UpdateRect::desktopSize(200, 150)});
    server.sendFullPicture(zortest::encoding::Raw);
    ASSERT_TRUE(viewer.runUntil([&] {
      return viewer.session.desktopSize == rfb::Point(200, 150) &&
             mismatches(viewer.desktop.window.xWindow, server.image()) == 0;
    })) << viewer.message();
    EXPECT_GE(viewer.desktop.resizes - before, 1);
    EXPECT_LE(viewer.desktop.resizes - before, 3);
  });
}

// A signal delivered while a batch of messages is read ends the batch:
// the loop handles it before the size changes read so far are applied,
// which a signal that ends the program then spares.
TEST(CDesktopX11, LiveASignalEndsTheBatchBeforeItsSizeIsApplied)
{
  inChild([] {
    zortest::ServerConfig config;
    config.width = 320;
    config.height = 240;
    zortest::ScriptedServer server(config);
    LiveViewer viewer(server.port());
    ASSERT_TRUE(viewer.firstUpdateDrawn(server));
    struct Recorder : os::SignalHandler::Callback {
      void handleSignal(int) override { resizesSeen = desktop->resizes; }
      CountingDesktop* desktop = nullptr;
      int resizesSeen = -1;
    } recorder;
    recorder.desktop = &viewer.desktop;
    os::SignalHandler::instance()->addCallback(SIGUSR1, &recorder, true);
    const int before = viewer.desktop.resizes;
    viewer.desktop.onBell = [] { raise(SIGUSR1); };
    // All of it waits in the socket, to be read in one batch.
    server.sendBell();
    for (int i = 1; i <= 10; i++) server.sendUpdate({zortest::UpdateRect::desktopSize(320 + i, 240)});
    ASSERT_TRUE(server.waitForSession());
    ASSERT_TRUE(zortest::waitUntil([&] { return server.unsent() == 0; }));
    ASSERT_TRUE(viewer.runUntil([&] {
      return recorder.resizesSeen >= 0 && viewer.session.desktopSize == rfb::Point(330, 240);
    })) << viewer.message();
    EXPECT_EQ(recorder.resizesSeen, before);
    os::SignalHandler::instance()->addCallback(SIGUSR1, &recorder, false);
  });
}

// A size change keeps of the old picture only what the viewport shows (the
// window keeps showing it) and asks the server for the whole new picture,
// as an incremental request would bring only what changes; a desktop shown
// whole keeps all that both sizes share and asks for nothing more.
TEST(CDesktopX11, LiveASizeChangeKeepsWhatIsShownAndAsksForTheRest)
{
  inChild([] {
    auto rgb = [](const zortest::Rgba& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
    // Larger than the 1024x768 screen.
    zortest::ServerConfig config;
    config.width = 2000;
    config.height = 1500;
    zortest::ScriptedServer server(config);
    LiveViewer viewer(server.port());
    ASSERT_TRUE(viewer.firstUpdateDrawn(server));
    const zortest::Image before = server.image();
    const Window xw = viewer.desktop.window.xWindow;
    TXViewport& viewport = viewer.desktop.viewport;
    ASSERT_LT(viewport.width, 1100);
    // What the scrollbars leave of the viewport.
    const int bar = TXViewport::scrollbarWidth;
    const zortest::Rect shown{0, 0, viewport.width - bar, viewport.height - bar};
    ASSERT_EQ(mismatches(xw, before.crop(shown)), 0);

    server.sendUpdate({zortest::UpdateRect::desktopSize(1990, 1490)});
    ASSERT_TRUE(viewer.runUntil([&] { return viewer.session.desktopSize == rfb::Point(1990, 1490); }));
    rfb::FullFramePixelBuffer* pb = viewer.session.renderBuffer;
    EXPECT_EQ(pb->getPixel(rfb::Point(shown.w - 1, shown.h - 1)) & 0xffffff,
              rgb(before.at(shown.w - 1, shown.h - 1)));
    EXPECT_EQ(pb->getPixel(rfb::Point(shown.w + bar, 10)), 0u);
    EXPECT_EQ(pb->getPixel(rfb::Point(1500, 1200)), 0u);
    EXPECT_EQ(mismatches(xw, before.crop(shown)), 0);
    ASSERT_TRUE(server.waitFor(fullRequests(1990, 1490)));
    ASSERT_TRUE(viewer.runUntil([&] {
      return (viewer.session.renderBuffer->getPixel(rfb::Point(1500, 1200)) & 0xffffff) ==
             rgb(server.image().at(1500, 1200));
    }));
    EXPECT_EQ(mismatches(xw, server.image().crop(shown)), 0);

    // Shown whole.
    server.sendUpdate({zortest::UpdateRect::desktopSize(640, 480)});
    server.sendFullPicture(zortest::encoding::Raw);
    ASSERT_TRUE(viewer.runUntil([&] {
      return viewer.session.desktopSize == rfb::Point(640, 480) && mismatches(xw, server.image()) == 0;
    }));
    const zortest::Image small = server.image();
    const size_t full = server.count(fullRequests());
    server.sendUpdate({zortest::UpdateRect::desktopSize(600, 400)});
    ASSERT_TRUE(viewer.runUntil([&] { return viewer.session.desktopSize == rfb::Point(600, 400); }));
    // Whatever the viewer sent before the key reaches the server first.
    viewer.session.keyEvent(0x61, true);
    ASSERT_TRUE(server.waitFor(keyEvents()));
    EXPECT_EQ(server.count(fullRequests()), full);
    EXPECT_EQ(mismatches(xw, small.crop({0, 0, 600, 400})), 0);
  });
}

TEST(CDesktopX11, LiveDesktopTooLargeEndsTheConnectionWithAReason)
{
  inChild([] {
    zortest::ServerConfig config;
    config.width = 40000;
    config.height = 8;
    zortest::ScriptedServer server(config);
    LiveViewer viewer(server.port());
    ASSERT_TRUE(viewer.runUntil([&] { return !viewer.message().empty(); }));
    EXPECT_NE(viewer.message().find("40000x8"), std::string::npos) << viewer.message();
  });
}
