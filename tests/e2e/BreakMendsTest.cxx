// Recent mends tried as a user would, against the built program: the proxy
// address of the options' Connection page edited in place.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/Process.h"
#include "tests/e2e/RunningSession.h"
#include "tests/e2e/TestScreen.h"
#include "tests/support/Png.h"
#include "tests/support/ScriptedProxy.h"

#include <X11/keysym.h>

#include <string>

using zortest::ScriptedProxy;

namespace {

  // The options' Connection page opened from the new-connection window,
  // with "Use these proxy settings" chosen by the pointer.
  struct ProxyPage {
    ProxyPage() : run({}, {}, false) {}

    // Whether the page came with its proxy fields enabled.
    bool open() {
      if (!run.dialogShown("NewConnDlg")) return false;
      if (run.channel().command("click NewConnDlg.lyt1.btnLyt.options") != "1\n" || !run.dialogShown("options"))
        return false;
      run.channel().command("click options.main.buttons.advanced");
      if (run.channel().command("select options.main.hsplit.pager 2") != "1\n") return false;
      window = run.window("Zor Viewer - Options");
      if (window == None) return false;
      run.screen.focus(window);
      std::string manual = run.find("options", "manual");
      run.clickWithPointer(window, manual);
      return e2e::pollUntil([&] { return e2e::stateValue(run.channel(), manual, "value") == "1"; });
    }
    std::string value(const std::string& leaf) {
      return e2e::stateValue(run.channel(), run.find("options", leaf), "value");
    }
    void tap(unsigned long keysym, int times = 1) {
      for (int i = 0; i < times; ++i) run.tap(keysym);
    }
    // Ok, then a connection from the new-connection window.
    void okAndConnect() {
      ASSERT_EQ("1\n", run.channel().command("click options.main.buttons.ok"));
      ASSERT_TRUE(run.dialogShown("options", true));
      ASSERT_EQ("1\n", run.channel().command("settext NewConnDlg.lyt1.server " + run.server.address()));
      ASSERT_EQ("1\n", run.channel().command("click NewConnDlg.lyt1.btnLyt.connect"));
    }
    // Ok and connect through a proxy that asks for user and password: it
    // gets user and no password, or the prompt for one comes offering user.
    void connectOffering(ScriptedProxy& proxy, const std::string& user) {
      ASSERT_NO_FATAL_FAILURE(okAndConnect());
      auto prompted = [&] { return run.channel().command("state PasswdDlg").compare(0, 8, "shown 1\n") == 0; };
      ASSERT_TRUE(e2e::pollUntil([&] { return proxy.finished() > 0 || prompted(); }));
      if (prompted()) {
        EXPECT_EQ(user, e2e::stateValue(run.channel(), "PasswdDlg.main.uedit", "value"));
        EXPECT_EQ("1\n", run.channel().command("click PasswdDlg.main.buttons.cancel"));
      } else {
        std::string sentUser, sentPassword;
        EXPECT_TRUE(zortest::socks5Credentials(proxy.received(0), sentUser, sentPassword));
        EXPECT_EQ(user, sentUser);
        EXPECT_EQ("", sentPassword) << "a password the address does not hold";
      }
    }

    e2e::RunningSession run;
    Window window = None;
  };

}

// An address typed with a user and password, then given another user
// alone by typing it in the middle (after the scheme): the address as it
// stands names carol with no password. The fields kept the earlier user
// and password, and the prompt the connection brings offered bob.
TEST(BreakMends, AUserTypedIntoTheProxyAddressAloneReplacesTheOneMovedOutBefore) {
  ProxyPage page;
  ASSERT_TRUE(page.open());
  std::string server = page.run.find("options", "server");
  page.run.clickWithPointer(page.window, server);
  page.run.retype("socks5://bob:x@127.0.0.1:1080");
  ASSERT_TRUE(e2e::pollUntil([&] { return page.value("server") == "socks5://127.0.0.1:1080"; }))
    << page.value("server");
  ASSERT_EQ("bob", page.value("username"));

  page.tap(XK_Home);
  page.tap(XK_Right, 9);
  page.run.screen.type("carol@");
  ASSERT_TRUE(e2e::pollUntil([&] {
    return page.value("username") == "carol" || page.value("server") == "socks5://carol@127.0.0.1:1080";
  })) << page.value("server");
  EXPECT_EQ("carol", page.value("username")) << "the address reads " << page.value("server");
  zortest::savePng(page.run.screen.grab(page.window), e2e::buildPath("tests/e2e/break-proxy-user-in-place.png"));

  // A proxy that asks for user and password gets the address's user and
  // no password, or the prompt for one comes offering that user.
  ScriptedProxy proxy({{ScriptedProxy::read(4), ScriptedProxy::send(zortest::bytes({5, 2})),
                        ScriptedProxy::readSocks5Credentials(), ScriptedProxy::close()}});
  page.run.retype("socks5://carol@" + proxy.endpoint());
  ASSERT_NO_FATAL_FAILURE(page.connectOffering(proxy, "carol"));
}

// A password holding '@' typed key by key, with a slip right after that
// '@' taken back by BackSpace: what stands typed is
// socks5://ann:se@cret@<proxy>, as when typed without the slip. The
// BackSpace that emptied what came after the '@' forgot the user
// information moved out there, so the rest was read as a user of its own.
TEST(BreakMends, ASlipRightAfterTheAtOfAPasswordTakenBackKeepsThePassword) {
  ProxyPage page;
  ASSERT_TRUE(page.open());
  ScriptedProxy proxy({{ScriptedProxy::read(4), ScriptedProxy::send(zortest::bytes({5, 2})),
                        ScriptedProxy::readSocks5Credentials(), ScriptedProxy::close()}});
  page.run.clickWithPointer(page.window, page.run.find("options", "server"));
  page.run.retype("socks5://ann:se@x");
  ASSERT_TRUE(e2e::pollUntil([&] { return page.value("server") == "socks5://x"; })) << page.value("server");
  page.tap(XK_BackSpace);
  page.run.screen.type("cret@" + proxy.endpoint());
  EXPECT_TRUE(e2e::pollUntil([&] {
    return page.value("server") == "socks5://" + proxy.endpoint() && page.value("username") == "ann";
  })) << page.value("server") << " / " << page.value("username");

  ASSERT_NO_FATAL_FAILURE(page.okAndConnect());
  ASSERT_TRUE(proxy.waitScripts(1) || e2e::pollUntil([&] { return proxy.finished() > 0; }));
  std::string user, password;
  EXPECT_TRUE(zortest::socks5Credentials(proxy.received(0), user, password));
  EXPECT_EQ("ann", user);
  EXPECT_EQ("se@cret", password);
}

// A user typed into the address in place of the one moved out, then taken
// out again by the keys: selected and deleted, or its '@' deleted. The
// address as it stands names no user, so neither the field nor the proxy
// gets one, and the proxy's prompt offers none.
TEST(BreakMends, AUserTypedIntoTheProxyAddressAndTakenOutAgainLeavesNone) {
  struct Case {
    const char* what;
    bool selected; // else the '@' deleted
    std::string server; // "{proxy}" for the proxy's endpoint
  } cases[] = {
    {"selected and deleted", true, "socks5://{proxy}"},
    {"its '@' deleted", false, "socks5://carol{proxy}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProxyPage page;
    ASSERT_TRUE(page.open());
    ScriptedProxy proxy({{ScriptedProxy::read(4), ScriptedProxy::send(zortest::bytes({5, 2})),
                          ScriptedProxy::readSocks5Credentials(), ScriptedProxy::close()}});
    std::string server = c.server;
    server.replace(server.find("{proxy}"), 7, proxy.endpoint());
    page.run.clickWithPointer(page.window, page.run.find("options", "server"));
    page.run.retype("socks5://bob:x@" + proxy.endpoint());
    ASSERT_TRUE(e2e::pollUntil([&] { return page.value("username") == "bob"; })) << page.value("server");
    page.tap(XK_Home);
    page.tap(XK_Right, 9);
    page.run.screen.type("carol@");
    ASSERT_TRUE(e2e::pollUntil([&] { return page.value("username") == "carol"; })) << page.value("server");
    if (c.selected) {
      page.run.screen.key(XK_Shift_L, true);
      page.tap(XK_Left, 6);
      page.run.screen.key(XK_Shift_L, false);
      page.tap(XK_Delete);
    } else {
      page.tap(XK_BackSpace);
    }
    EXPECT_TRUE(e2e::pollUntil([&] { return page.value("server") == server && page.value("username").empty(); }))
      << page.value("server") << " / " << page.value("username");
    zortest::savePng(page.run.screen.grab(page.window),
                     e2e::buildPath(std::string("tests/e2e/break-proxy-user-taken-out-") + (c.selected ? "0" : "1") + ".png"));
    if (c.selected) {
      ASSERT_NO_FATAL_FAILURE(page.connectOffering(proxy, ""));
    }
  }
}
