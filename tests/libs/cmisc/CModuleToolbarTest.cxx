// gtest and the scripted server before Xlib, whose None and ClientMessage
// macros break them.
#include <gtest/gtest.h>
#include "tests/libs/vwr/SessionHarness.h"

#include "libs/cmisc/CModuleToolbar.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "lib2/tx/TXWParent.h"
#include "lib2/tx/TXWindow.h"
#include "libs/vwr/CConnOptions.h"
#include "tests/lib2/tx/ToolkitFixture.h"
#include "tests/lib2/ui/MenuFixture.h"
#include "tests/libs/cmisc/StubDesktop.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

  // The show calls the rules make, as "first on", "again off" ...
  struct Recorder : cmisc::CModuleToolbarBase {
    using CModuleToolbarBase::CModuleToolbarBase;
    // Each call is kept as one text, so a test compares the whole history at once; show(true,
    // false) becomes "first off".
    void show(bool firstConnection, bool on) override {
      shows.push_back(std::string(firstConnection ? "first " : "again ") + (on ? "on" : "off"));
    }
    std::vector<std::string> shows;
  };

  // Puts a Recorder in the toolbar's place, so the rules of CModuleToolbarBase run while their
  // show calls are only written down.
  struct RecorderFeature : cmisc::CFeatureToolbar {
    using CFeatureToolbar::CFeatureToolbar;
    void createModule(vwr::CSession* session) override { addModule(new Recorder(session), true); }
  };

  struct ToolbarRules : vwrtest::LiveSession {
    // The feature is made first, so that enableAll() and registerParameters() already find it in
    // mgr.
    ToolbarRules() {
      new RecorderFeature(&mgr);
      mgr.enableAll(true);
      mgr.registerParameters(session.options);
    }
    // Setting the parameter alone is not enough: applyOptions() is the step that takes a changed
    // option to the session's modules.
    void enable(bool on) {
      session.options.getBoolParameter("EnableToolbar")->setValue(on, plat::PreferencePriority);
      session.applyOptions();
    }
    Recorder* module() { return moduleOf<Recorder>(); }
  };

  // A session window of 600 x 400 at (50, 50) with the real toolbar in it.
  struct ToolbarScene {
    // The toolbar comes last, when top is mapped and desktop.topLevel points to it. The pointer
    // then goes to the screen's corner, outside the window that starts at (50, 50), so no test
    // begins with it on the toolbar.
    ToolbarScene() : top(600, 400), session(nullptr, &desktop, nullptr) {
      top.setPosition(rfb::Point(50, 50), true);
      top.map();
      desktop.topLevel = &top;
      module.reset(new cmisc::CModuleToolbar(&session));
      module->addEntry(0, "cmisc_saveconn_tb", "save", &chosen);
      module->updatePosition();
      pointerTo(0, 0);
    }
    ~ToolbarScene() { module.reset(); }
    // The target is the root window, so x and y are screen coordinates: a point inside top needs
    // 50 added to each.
    static void pointerTo(int x, int y) {
      XWarpPointer(toolkitDisplay, None, DefaultRootWindow(toolkitDisplay), 0, 0, 0, 0, x, y);
      txtest::pump();
    }
    tx::TXWParent& window() { return *module->window; }
    // Where the toolbar's top-left corner sits in the session window.
    rfb::Point place() {
      XSync(toolkitDisplay, False);
      Window child;
      int x = 0, y = 0;
      XTranslateCoordinates(toolkitDisplay, window().xWindow, top.xWindow, 0, 0, &x, &y, &child);
      return rfb::Point(x, y);
    }
    // A toolbar slid up out of sight still counts as mapped, since IsViewable only asks that the
    // window and its ancestors are mapped. Tell the two apart with place().
    bool mapped() {
      XWindowAttributes a;
      XGetWindowAttributes(toolkitDisplay, window().xWindow, &a);
      return a.map_state == IsViewable;
    }
    // Four rows stay visible at the top edge: a toolbar 30 high is hidden at y = -26, which leaves
    // its last rows at 0 to 3.
    int hiddenY() { return 4 - window().height; }
    // Members are built in this order and destroyed in reverse, so timers exists before, and
    // outlives, whatever in the scene starts a timer.
    plat::TimerManager timers;
    TXWindow top;
    cmisctest::StubDesktop desktop;
    vwr::CSession session;
    uitest::Chosen chosen;
    std::unique_ptr<cmisc::CModuleToolbar> module;
  };

}

TEST_F(ToolbarRules, ShownOnceConnectedAndAgainOnlyWhenEnableToolbarChanges) {
  // Nothing before the first connection, whatever the option does.
  enable(false);
  enable(true);
  EXPECT_TRUE(module()->shows.empty());

  start();
  EXPECT_EQ(module()->shows, (std::vector<std::string>{"first on"}));
  // Applying options that leave EnableToolbar as it was adds no show: the check below finds three
  // entries, not four.
  session.applyOptions();
  enable(false);
  enable(true);
  EXPECT_EQ(module()->shows, (std::vector<std::string>{"first on", "first off", "first on"}));

  // A later connection of the session: its initialisation alone changes
  // nothing, switching the option on again no longer flashes.
  module()->shows.clear();
  // Set by hand to play a reconnection; from here on the rules report "again" instead of "first".
  session.connectedOnce = true;
  module()->initDone();
  EXPECT_TRUE(module()->shows.empty());
  enable(false);
  enable(true);
  EXPECT_EQ(module()->shows, (std::vector<std::string>{"again off", "again on"}));
}

TEST(CModuleToolbar, IconSizesRoundDownToMultiplesOfEightWithinSixteenToThirtyTwo) {
  struct Case { const char* text; bool taken; int edge; };
  // The order of the rows matters. 20 / 8 is 2, so "20" gives an edge of 16, while "15" and "33"
  // are refused and leave the 32 of the row before them.
  const Case cases[] = {{"16", true, 16}, {"20", true, 16}, {"23", true, 16}, {"24", true, 24},
                        {"31", true, 24}, {"32", true, 32}, {"15", false, 32}, {"33", false, 32}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.taken, cmisc::toolbarIconSize.setParam(c.text, plat::PreferencePriority)) << c.text;
    EXPECT_EQ(c.edge, cmisc::toolbarIconEdge()) << c.text;
  }
  // The parameter is global and would carry over to other tests; without the preference its
  // default gives an edge of 24.
  cmisc::toolbarIconSize.unset(plat::PreferencePriority);
  EXPECT_EQ(24, cmisc::toolbarIconEdge());
}

TEST(CModuleToolbar, IconsAreMadeOncePerNameAtTheSizeOfTheMoment) {
  txtest::inChild([] {
    cmisc::toolbarIconSize.setParam("32", plat::PreferencePriority);
    ToolbarScene s;
    // "close" has no variant drawn for 32 pixels: it is scaled.
    wvw::WImage* close = s.module->makeImage("close");
    EXPECT_EQ(rfb::Point(32, 32), close->getPreferredSize());
    cmisc::toolbarIconSize.setParam("20", plat::PreferencePriority);
    // An image is kept under its name alone, so "close" comes back as the 32 pixel one made above.
    // "info" is first made now, and 20 rounds down to 16.
    EXPECT_EQ(close, s.module->makeImage("close"));
    EXPECT_EQ(rfb::Point(16, 16), s.module->makeImage("info")->getPreferredSize());
    cmisc::toolbarIconSize.unset(plat::PreferencePriority);
  });
}

TEST(CModuleToolbar, TheFirstConnectionFlashesItThenTheStripBringsItBack) {
  txtest::inChild([] {
    ToolbarScene s;
    EXPECT_FALSE(s.mapped());
    // Taken before show(), so the measured time covers the whole flash. Only a lower bound is
    // checked, as a busy machine may take longer.
    auto start = std::chrono::steady_clock::now();
    s.module->show(true, true);
    EXPECT_TRUE(s.mapped());
    int width = s.window().width;
    EXPECT_EQ(rfb::Point((600 - width) / 2, 0), s.place());
    ASSERT_TRUE(txtest::runUntil([&] { return s.place().y == s.hiddenY(); }));
    // Shown for a second, then sliding out over 0.3 s.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
    EXPECT_EQ((600 - width) / 2, s.place().x);

    // The pointer on the strip slides it in, its button acts.
    s.pointerTo(50 + 300, 50 + 1);
    // The pointer is at (300, 1) of the session window: row 1 is within the four visible rows and
    // column 300 within the centred toolbar. Waiting for y = 0 keeps the button from moving away
    // under the click.
    ASSERT_TRUE(txtest::runUntil([&] { return s.place().y == 0; }));
    txtest::User user;
    user.moveTo(s.window().xWindow, 15, 15);
    user.click(1);
    ASSERT_TRUE(txtest::runUntil([&] { return s.chosen.items.size() == 1; }));

    // A button added while shown widens the window, still centred.
    s.module->addEntry(3, "cmisc_infodlg_tb", "info", &s.chosen);
    s.module->updatePosition();
    EXPECT_GT(s.window().width, width);
    EXPECT_EQ(s.module->buttons.getPreferredSize(), rfb::Point(s.window().width, s.window().height));
    EXPECT_EQ((600 - s.window().width) / 2, s.place().x);

    // Leaving it for the session window slides it out again.
    s.pointerTo(50 + 300, 50 + 300);
    // At (300, 300) the pointer is still inside the session window but below the toolbar, which is
    // enough to hide it.
    EXPECT_TRUE(txtest::runUntil([&] { return s.place().y == s.hiddenY(); }));
  });
}

TEST(CModuleToolbar, SwitchedOffItGoesEntirelyAndOnAgainAfterAReconnectionItWaitsHidden) {
  txtest::inChild([] {
    ToolbarScene s;
    s.module->show(true, true);
    s.module->show(true, false);
    EXPECT_FALSE(s.mapped());
    // Without the first connection there is no flash: the window is mapped directly at its hidden
    // position, and hider counts it as not shown although it is mapped.
    s.module->show(false, true);
    EXPECT_TRUE(s.mapped());
    EXPECT_EQ(s.hiddenY(), s.place().y);
    EXPECT_FALSE(s.module->hider.isShown());
  });
}

TEST(CModuleToolbar, ASessionWithoutAWindowKeepsOnlyTheEntries) {
  vwr::CSession session(nullptr, nullptr, nullptr);
  {
    cmisc::CModuleToolbar module(&session);
    // The module makes itself the session's toolbar when built, and its destructor gives the place
    // back to defaultToolbar, as the check after the block shows.
    EXPECT_EQ(static_cast<vwr::Toolbar*>(&module), session.toolbar);
    module.addEntry(3, "cmisc_infodlg_tb", "info", nullptr);
    module.updatePosition();
    module.layoutChanged();
    // With no desktop there is no window to place or show, so these calls must cope with a null
    // window while the entry stays in buttons.
    module.show(true, true);
    EXPECT_FALSE(module.window);
    EXPECT_EQ(1u, module.buttons.getToolbar()->getItems().size());
  }
  EXPECT_EQ(&session.defaultToolbar, session.toolbar);
}
