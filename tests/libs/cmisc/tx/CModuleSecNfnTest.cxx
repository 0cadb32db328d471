/*
 * Tests the strip that tells the user whether the connection is encrypted, on real X windows.
 * Wording and texture are checked as plain functions. The other tests build a Rig, call initDone()
 * and then watch the strip's X window for its place, visibility and colour. The timeout given to
 * the Rig decides whether a strip appears and how long it stays.
 */
#include <gtest/gtest.h>

#include "libs/cmisc/tx/CModuleSecNfn.h"

#include "lib1/plat/TimerManager.h"
#include "lib2/tx/TXUtil.h"
#include "libs/cmisc/tx/SecurityNotification.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/tx/CDesktopX11.h"
#include "tests/lib2/tx/ToolkitFixture.h"

#include <X11/Xlib.h>

#include <string>

using txtest::inChild;
using txtest::runUntil;

namespace {

  // XSync makes the server handle the queued requests first, so the geometry is current. The
  // position is relative to the parent window, which for the strip is the session window.
  rfb::Rect placement(Window w) {
    XSync(toolkitDisplay, False);
    XWindowAttributes attrs;
    XGetWindowAttributes(toolkitDisplay, w, &attrs);
    return rfb::Rect(attrs.x, attrs.y, attrs.x + attrs.width, attrs.y + attrs.height);
  }

  // IsViewable requires the ancestors to be mapped too, not just the window itself.
  bool viewable(Window w) {
    XSync(toolkitDisplay, False);
    XWindowAttributes attrs;
    XGetWindowAttributes(toolkitDisplay, w, &attrs);
    return attrs.map_state == IsViewable;
  }

  // Takes the pixel as 0xRRGGBB and wants red above twice the green: 0xC04040 passes, 0xC0C040
  // does not.
  bool reddish(unsigned long p) { return (p >> 16 & 0xff) > 2 * (p >> 8 & 0xff); }

  // A shown session window without a connection, so the strip says the
  // connection is unencrypted.
  struct Rig {
    explicit Rig(const char* timeout) {
      session.options.securityNotificationTimeout.setParam(timeout, 50);
      session.setDesktopSize(nullptr, rfb::Point(400, 300));
      session.applyDesktopSize();
      desktop.show();
      txtest::pump();
    }
    Window top() { return desktop.getTopLevelWindow()->xWindow; }
    Window strip() { return module.banner->host.xWindow; }

    // The session points to the desktop and the module to the session, so the order of declaration
    // matters: destruction runs backwards and removes each user before what it uses.
    plat::TimerManager timers;
    vwr::CDesktopX11 desktop;
    vwr::CSession session{nullptr, &desktop, nullptr};
    cmisc::CModuleSecNfn module{&session};
  };

  TEST(CModuleSecNfn, TextAndTextureFollowTheKeySize) {
    EXPECT_STREQ("Encrypted Connection (128-bit)", cmisc::CModuleSecNfn::text(128));
    EXPECT_STREQ("Encrypted Connection (256-bit)", cmisc::CModuleSecNfn::text(256));
    EXPECT_STREQ("StripesTileGreen", cmisc::CModuleSecNfn::texture(128));
    EXPECT_STREQ("Unencrypted Connection", cmisc::CModuleSecNfn::text(0));
    EXPECT_STREQ("StripesTileRed", cmisc::CModuleSecNfn::texture(0));
  }

  TEST(CModuleSecNfn, TheStripShowsAtTheBottomThenSlidesOut) {
    inChild([] {
      Rig rig("400");
      rig.module.initDone();
      ASSERT_TRUE(rig.module.banner);
      ASSERT_TRUE(runUntil([&] { return viewable(rig.strip()); }));
      rfb::Rect r = placement(rig.strip());
      int topWidth = rig.desktop.getTopLevelWindow()->width;
      int topHeight = rig.desktop.getTopLevelWindow()->height;
      EXPECT_EQ(topWidth, r.width());
      EXPECT_GT(r.height(), 0);
      EXPECT_EQ(topHeight, r.br.y);
      EXPECT_EQ("Unencrypted Connection", std::string(rig.module.banner->label.getText()));
      // A window can be viewable before it is painted, so the colour is waited for.
      EXPECT_TRUE(runUntil([&] { return reddish(txtest::pixelAt(rig.strip(), 2, r.height() / 2)); }));
      txtest::saveScreenshot(rig.top(), "secnfn-unencrypted");
      EXPECT_TRUE(runUntil([&] { return !viewable(rig.strip()); }));
    });
  }

  // The timeout of 60000 is far too long to run out here, so it must be the click that removes the
  // strip.
  TEST(CModuleSecNfn, AClickSlidesItOutAndAResizeKeepsItFullWidth) {
    inChild([] {
      Rig rig("60000");
      rig.module.initDone();
      ASSERT_TRUE(runUntil([&] { return viewable(rig.strip()); }));
      TXWindow* top = rig.desktop.getTopLevelWindow();
      top->resize(top->width + 100, top->height);
      // The server carries out a resize later, so the new width has to arrive before the strip is
      // laid out against it.
      ASSERT_TRUE(runUntil([&] { return top->width == placement(rig.top()).width(); }));
      rig.module.layoutChanged();
      rfb::Rect r = placement(rig.strip());
      EXPECT_EQ(top->width, r.width());
      EXPECT_EQ(top->height, r.br.y);
      txtest::User user;
      user.moveTo(rig.strip(), r.width() / 2, r.height() / 2);
      user.click(1);
      EXPECT_TRUE(runUntil([&] { return !viewable(rig.strip()); }));
    });
  }

  // Either condition alone suppresses the strip. The timeout is raised before the second
  // initDone(), so only connectedOnce can account for the missing strip there.
  TEST(CModuleSecNfn, NoStripWithoutTimeoutOrAfterAReconnection) {
    inChild([] {
      Rig rig("0");
      rig.module.initDone();
      EXPECT_FALSE(rig.module.banner);
      rig.session.options.securityNotificationTimeout.setParam("2500", 50);
      rig.session.connectedOnce = true;
      rig.module.initDone();
      EXPECT_FALSE(rig.module.banner);
    });
  }

}
