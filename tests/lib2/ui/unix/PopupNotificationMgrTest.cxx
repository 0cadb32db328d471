// Pop-up notifications stacked in a corner of a 1920x1080 display whose
// panels a stand-in window manager announces through the work area.

// gtest before Xlib, whose None macro breaks it.
#include <gtest/gtest.h>

#include "lib2/ui/unix/PopupNotificationMgr.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/ui/unix/Screen.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/support/FakeWindowManager.h"
#include "tests/support/Xvfb.h"

#include <X11/Xatom.h>

#include <memory>
#include <vector>

using txtest::runUntil;

namespace {

struct Popup : ui::PopupNotification {
  Popup() { ui::PopupNotification::stack()->add(this); }
  ~Popup() override { ui::PopupNotification::stack()->remove(this); }
  void size(int* w, int* h) override {
    *w = 300;
    *h = 80;
  }
  void move(int x, int y) override { at = rfb::Point(x, y); }
  rfb::Point at{-1, -1};
};

struct FullHd {
  FullHd() : xvfb(options()), wm(xvfb.display(), {"_NET_WORKAREA"}) {}
  static zortest::Xvfb::Options options() {
    zortest::Xvfb::Options o;
    o.width = 1920;
    o.height = 1080;
    return o;
  }
  void workArea(int x, int y, int w, int h) {
    wm.setCardinals("_NET_WORKAREA", {x, y, w, h});
    XSync(wm.display(), False);
  }
  zortest::Xvfb xvfb;
  zortest::FakeWindowManager wm;
};

std::vector<rfb::Point> places(const std::vector<std::unique_ptr<Popup>>& popups)
{
  std::vector<rfb::Point> out;
  for (const auto& p : popups) out.push_back(p->at);
  return out;
}

} // namespace

TEST(PopupNotificationMgr, PopupsStackFromACornerClearOfPanels)
{
  FullHd screen;
  struct Case {
    int pos;
    rfb::Rect area;  // x, y, width, height
    std::vector<rfb::Point> expected;
  };
  const Case cases[] = {
    {0, {0, 24, 1920, 1056}, {{1620, 26}, {1620, 108}}},     // top panel: top right
    {0, {0, 0, 1920, 1080}, {{1620, 1000}, {1620, 918}}},    // no panel: bottom right, no gap
    {0, {48, 0, 1872, 1080}, {{50, 1000}, {50, 918}}},       // left panel: bottom left
    {1, {0, 24, 1920, 1056}, {{0, 26}, {0, 108}}},
    {2, {0, 0, 1920, 1080}, {{1620, 0}, {1620, 82}}},
    {3, {0, 0, 1920, 1040}, {{0, 958}, {0, 876}}},           // bottom panel
    {4, {0, 0, 1880, 1080}, {{1578, 1000}, {1578, 918}}},    // right panel
  };
  for (const Case& c : cases) {
    screen.workArea(c.area.tl.x, c.area.tl.y, c.area.br.x, c.area.br.y);
    txtest::inChild(screen.xvfb.display(), [&] {
      plat::TimerManager timers;
      ui::notificationPos.setParam(std::to_string(c.pos).c_str(), plat::PreferencePriority);
      std::vector<std::unique_ptr<Popup>> popups;
      popups.emplace_back(new Popup);
      popups.emplace_back(new Popup);
      EXPECT_EQ(places(popups), c.expected) << c.pos << " " << c.area.tl.x << "," << c.area.tl.y;
    });
  }
  EXPECT_FALSE(ui::notificationPos.setParam("5", plat::PreferencePriority));
  EXPECT_EQ(static_cast<int>(ui::notificationPos), 0);
}

TEST(PopupNotificationMgr, RemovingAndPanelChangesRestack)
{
  FullHd screen;
  screen.workArea(0, 24, 1920, 1056);
  txtest::inChild(screen.xvfb.display(), [&] {
    plat::TimerManager timers;
    std::vector<std::unique_ptr<Popup>> popups;
    for (int i = 0; i < 3; i++) popups.emplace_back(new Popup);
    EXPECT_EQ(places(popups), (std::vector<rfb::Point>{{1620, 26}, {1620, 108}, {1620, 190}}));
    popups.erase(popups.begin());
    EXPECT_EQ(places(popups), (std::vector<rfb::Point>{{1620, 26}, {1620, 108}}));

    // The panel goes away while they are open: the watch moves them. The
    // child announces it on a connection of its own.
    long area[] = {0, 0, 1920, 1080};
    XChangeProperty(toolkitDisplay, DefaultRootWindow(toolkitDisplay),
                    XInternAtom(toolkitDisplay, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
    EXPECT_TRUE(runUntil([&] { return popups[0]->at == rfb::Point(1620, 1000); }));
    EXPECT_EQ(popups[1]->at, rfb::Point(1620, 918));

    rfb::Point last = popups[0]->at;
    popups.erase(popups.begin() + 1);
    EXPECT_EQ(popups[0]->at, last);
    popups.clear();
    // With none open the watch ends at its next expiry.
    EXPECT_TRUE(runUntil([&] { return timers.msUntilNext() < 0; }));
  });
}

TEST(PopupNotificationMgr, NoDisplayMeansNoScreen)
{
  txtest::inChild(txtest::sharedDisplay(), [] {
    EXPECT_EQ(ui::screenSize(), rfb::Point(0, 0));
    EXPECT_TRUE(ui::screenWorkArea().is_empty());
  }, false);
}
