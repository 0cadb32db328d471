/*
 * Runs a vwr::DebugOverlay against an in-memory 200x100 picture and a desktop that writes down
 * what it is asked to draw. The tests follow one cycle: the overlay alters pixels in the render
 * buffer, has them drawn, syncs so that they can be seen, then restores them. The order of events
 * in ScreenLog shows the cycle, and the pixels read through at() show that the picture comes back
 * unchanged. The delays and XOR masks come from the global configuration, which the fixture
 * resets.
 */
#include "libs/vwr/DebugOverlay.h"

#include "lib1/plat/Configuration.h"
#include "lib2/rfb/ManagedPixelBuffer.h"
#include "lib2/rfb/Region.h"
#include "libs/vwr/CDesktop.h"
#include "tests/libs/vwr/SessionHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

  const uint32_t background = 0x00102030;

  // Records what reaches the screen and when the overlay waits for it.
  struct ScreenLog : vwr::CDesktop {
    bool resize(const rfb::Point&) override { return true; }
    rfb::PixelFormat getNativePixelFormat() override { return rfb::PixelFormat::rgb888(); }
    void setPixelFormat(const rfb::PixelFormat&) override {}
    // Gives the bounding box and the number of rectangles, so separate areas can be told from one
    // merged area: (0,0)-(10,10) with (20,0)-(30,10) is logged as "draw 0,0-30,10 2".
    void drawDamage(const rfb::Region& damage) override {
      rfb::Rect r = damage.getBoundingRect();
      events.push_back("draw " + std::to_string(r.tl.x) + "," + std::to_string(r.tl.y) + "-" +
                       std::to_string(r.br.x) + "," + std::to_string(r.br.y) + " " +
                       std::to_string(damage.numRects()));
    }
    void sync() override {
      events.push_back("sync");
      // Runs inside the overlay's sync call, the one moment at which a test can read the marked
      // pixels before they are restored.
      if (onSync) onSync();
    }
    std::vector<std::string> events;
    // Sees the picture as it is shown during the delay.
    std::function<void()> onSync;
  };

  void setParam(const char* name, int value) {
    ASSERT_TRUE(plat::Configuration::global()->set(name, std::to_string(value).c_str(), 50));
  }

  struct DebugOverlayTest : ::testing::Test {
    DebugOverlayTest()
      : owner(&journal), session(&owner, &screen, nullptr),
        pb(rfb::PixelFormat::rgb888(), rfb::Point(200, 100)), overlay(&session) {
      session.desktopSize = rfb::Point(200, 100);
      pb.fillRect(pb.getRect(), background);
      session.setRenderBuffer(&pb);
    }
    ~DebugOverlayTest() override {
      // The configuration is global to the process, so a value left set would change the tests
      // that run after this one.
      for (const char* name : {"DebugDelay", "CopyRectDelay", "SrcXor", "DstXor"})
        plat::Configuration::global()->get(name)->resetToDefault();
    }
    uint32_t at(int x, int y) { return pb.getPixel(rfb::Point(x, y)); }

    io::FdSelectManager dispatcher;
    vwrtest::Journal journal;
    vwrtest::TestOwner owner;
    ScreenLog screen;
    vwr::CSession session;
    rfb::ManagedPixelBuffer pb;
    vwr::DebugOverlay overlay;
  };

}

TEST_F(DebugOverlayTest, DefaultsChangeNothing) {
  // The last argument is the RFB encoding number: 0 is Raw, 1 CopyRect and 16 ZRLE.
  overlay.rectDone(rfb::Rect(0, 0, 10, 10), 0);
  overlay.showCopyRect(rfb::Rect(100, 0, 150, 50), rfb::Point(100, 0));
  overlay.endUpdate();
  EXPECT_EQ(background, at(5, 5));
  EXPECT_EQ(background, at(120, 10));
  EXPECT_TRUE(screen.events.empty());
  EXPECT_TRUE(session.damage.is_empty());
}

TEST_F(DebugOverlayTest, DecodedRectanglesShowInvertedUntilTheUpdateEnds) {
  setParam("DebugDelay", 1);
  overlay.rectDone(rfb::Rect(0, 0, 10, 10), 0);
  overlay.rectDone(rfb::Rect(50, 50, 60, 60), 1);  // CopyRect is left alone
  overlay.rectDone(rfb::Rect(20, 0, 30, 10), 16);
  EXPECT_EQ(~background, at(5, 5));
  EXPECT_EQ(background, at(55, 55));
  EXPECT_EQ(~background, at(25, 5));

  overlay.endUpdate();
  // Shown inverted, then restored and left for the next flush.
  EXPECT_EQ((std::vector<std::string>{"draw 0,0-30,10 2", "sync"}), screen.events);
  EXPECT_EQ(background, at(5, 5));
  EXPECT_EQ(background, at(25, 5));
  EXPECT_EQ(rfb::Rect(0, 0, 30, 10), session.damage.getBoundingRect());

  // The list was emptied: a second end of update restores nothing again.
  session.flushDamage();
  overlay.endUpdate();
  EXPECT_EQ(background, at(5, 5));
}

TEST_F(DebugOverlayTest, CopyRectMarksSourceAndDestination) {
  setParam("CopyRectDelay", 1);
  // DstXor is left at its default, so the 0xFF00 expected below also pins that default.
  setParam("SrcXor", 0x0F);
  // Overlapping source (0,0)-(50,50) and destination (30,0)-(80,50).
  std::vector<uint32_t> shown;
  screen.onSync = [&] {
    // One sample for each zone: 10 lies in the source only, 40 in both, 70 in the destination only
    // and 90 in neither.
    for (int x : {10, 40, 70, 90}) shown.push_back(at(x, 10));
  };
  // The point is the offset from source to destination: (30,0)-(80,50) moved back by (30,0) gives
  // the source (0,0)-(50,50).
  overlay.showCopyRect(rfb::Rect(30, 0, 80, 50), rfb::Point(30, 0));
  EXPECT_EQ((std::vector<uint32_t>{background ^ 0x0F, background ^ 0x0F ^ 0xFF00,
                                   background ^ 0xFF00, background}),
            shown);
  // The two areas overlap and share their rows, so their union is a single rectangle.
  EXPECT_EQ((std::vector<std::string>{"draw 0,0-80,50 1", "sync"}), screen.events);
  // Both passes undo each other, also where the two overlap.
  for (int x : {10, 40, 70}) EXPECT_EQ(background, at(x, 10)) << x;
}
