// The options dialog of the running program, opened from the F8 menu and
// from the new-connection window, read and worked through the test channel.
#include <gtest/gtest.h>

#include "tests/e2e/Channel.h"
#include "tests/e2e/RunningSession.h"
#include "lib1/plat/Base64.h"
#include "tests/support/Png.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ScriptedProxy.h"
#include "tests/support/SmallDisk.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using e2e::count;

namespace {

  // AutoSelect set through the options window, closed with Ok.
  void setAutoSelect(e2e::RunningSession& run, bool on) {
    ASSERT_EQ("1\n", run.channel().command("menu cmisc_optionsdlg_f8menu"));
    ASSERT_TRUE(run.dialogShown("options"));
    EXPECT_EQ("1\n", run.channel().command("click " + run.find("options", "AutoSelect") + (on ? " 1" : " 0")));
    EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.ok"));
    ASSERT_TRUE(run.dialogShown("options", true));
  }

  // The advanced options dialog's page with this title.
  void showPage(e2e::RunningSession& run, const std::string& title) {
    std::string pages = run.channel().command("listitems options.main.hsplit.pager");
    size_t at = pages.find(":" + title + "\n");
    ASSERT_NE(std::string::npos, at) << pages;
    size_t line = pages.rfind('\n', at) + 1;
    EXPECT_EQ("1\n", run.channel().command("select options.main.hsplit.pager " + pages.substr(line, at - line)));
  }

  // The options dialog, opened from the F8 menu in advanced mode, on the
  // page with this title.
  void openAdvancedPage(e2e::RunningSession& run, const std::string& title) {
    ASSERT_NE(None, run.shownDesktop());
    ASSERT_TRUE(run.chooseFromMenu(XK_o));
    ASSERT_TRUE(run.dialogShown("options"));
    EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.advanced"));
    showPage(run, title);
  }

  // The advanced options dialog opened from the new-connection window,
  // before a connection, on its connection page.
  void openConnectionPageBeforeConnecting(e2e::RunningSession& run) {
    ASSERT_TRUE(run.dialogShown("NewConnDlg"));
    EXPECT_EQ("1\n", run.channel().command("click " + run.find("NewConnDlg", "options")));
    ASSERT_TRUE(run.dialogShown("options"));
    EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.advanced"));
    EXPECT_EQ("1\n", run.channel().command("select options.main.hsplit.pager 2"));
  }

  enum class Outcome { Refused, Closed, Neither };

  // What Ok, pressed by press, brings: the program's box refusing a value,
  // which runs modally (a screenshot of it is saved under shot and key,
  // Return or Escape as the box has Ok alone, closes it: Refused once it
  // went), or the options window going.
  Outcome pressOk(e2e::RunningSession& run, const std::string& shot, const std::function<void()>& press,
                  unsigned long key = XK_Return) {
    Window options = run.window("Zor Viewer - Options");
    std::vector<Window> before = run.screen.mappedTopLevels();
    press();
    Window box = None;
    bool closed = false;
    e2e::pollUntil([&] {
      std::vector<Window> now = run.screen.mappedTopLevels();
      for (Window w : now)
        if (std::find(before.begin(), before.end(), w) == before.end() && run.screen.title(w) == "Zor Viewer")
          box = w;
      closed = std::find(now.begin(), now.end(), options) == now.end();
      return box != None || closed;
    });
    if (box == None) return closed ? Outcome::Closed : Outcome::Neither;
    zortest::savePng(run.screen.grab(box), e2e::buildPath("tests/e2e/" + shot));
    run.screen.focus(box);
    run.tap(key);
    bool went = e2e::pollUntil([&] {
      std::vector<Window> now = run.screen.mappedTopLevels();
      return std::find(now.begin(), now.end(), box) == now.end();
    });
    return went ? Outcome::Refused : Outcome::Neither;
  }

  // Ok clicked with the pointer in the options window.
  Outcome clickOk(e2e::RunningSession& run, const std::string& shot) {
    Window options = run.window("Zor Viewer - Options");
    return pressOk(run, shot, [&] { run.clickWithPointer(options, "options.main.buttons.ok"); });
  }

  // The Expert page as a user reads it, worked through the channel.
  class ExpertPage {
  public:
    explicit ExpertPage(e2e::RunningSession& run) : run(run) {
      std::string filter = run.find("options", "filter");
      base = filter.substr(0, filter.rfind('.'));
    }
    void filterBy(const std::string& text) {
      EXPECT_EQ("1\n", run.channel().command("settext " + base + ".filter " + text));
    }
    void select(int row) {
      EXPECT_EQ("1\n", run.channel().command("select " + base + ".list " + std::to_string(row)));
    }
    // The names in the list's rows, in order.
    std::vector<std::string> rows() {
      std::istringstream lines(run.channel().command("listitems " + base + ".list"));
      std::vector<std::string> names;
      for (std::string line; std::getline(lines, line);) {
        size_t open = line.find(":\"");
        if (open != std::string::npos) names.push_back(line.substr(open + 2, line.find('"', open + 2) - open - 2));
      }
      return names;
    }
    // The name in the highlighted row, "" when no row is.
    std::string highlighted() {
      int row = std::stoi(e2e::stateValue(run.channel(), base + ".list", "value"));
      std::vector<std::string> names = rows();
      return row >= 0 && row < static_cast<int>(names.size()) ? names[row] : "";
    }
    // The parameter the details name, "" when they are hidden.
    std::string details() {
      if (e2e::stateValue(run.channel(), base + ".title", "shown") != "1") return "";
      return e2e::stateValue(run.channel(), base + ".title.item", "label");
    }
    bool editShown() { return e2e::stateValue(run.channel(), text(), "shown") == "1"; }
    std::string text() const { return base + ".value.text"; }
    std::string at(const std::string& leaf) const { return base + "." + leaf; }

  private:
    e2e::RunningSession& run;
    std::string base;
  };

  // The window's pixels once drawn and standing still.
  zortest::Image settled(e2e::TestScreen& screen, Window w) {
    zortest::Image last, now;
    e2e::pollUntil([&] {
      now = screen.grab(w);
      bool still = !now.empty() && now == last;
      last = now;
      return still;
    });
    return now;
  }

  // Whether the edit at the address showed what it shows once the channel
  // sets text in it: the window's pixels as they stood come back.
  bool drawsAs(e2e::RunningSession& run, Window w, const std::string& address, const std::string& text) {
    zortest::Image before = settled(run.screen, w);
    if (run.channel().command("settext " + address + " " + text) != "1\n") return false;
    return e2e::pollUntil([&] { return run.screen.grab(w) == before; });
  }

  // Empties the edit at the address and clicks where its text was drawn,
  // giving it the keyboard as a user's click would.
  void emptyAndClick(e2e::RunningSession& run, Window w, const std::string& address) {
    zortest::Image before = settled(run.screen, w);
    ASSERT_EQ("1\n", run.channel().command("settext " + address + " "));
    zortest::Image after;
    ASSERT_TRUE(e2e::pollUntil([&] { return !((after = run.screen.grab(w)) == before); }));
    int left = after.width(), top = after.height(), right = -1, bottom = -1;
    for (int y = 0; y < after.height(); y++)
      for (int x = 0; x < after.width(); x++)
        if (!(after.at(x, y) == before.at(x, y))) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    run.screen.focus(w);
    run.screen.moveTo(w, (left + right) / 2, (top + bottom) / 2);
    run.screen.button(1, true);
    run.screen.button(1, false);
  }

  // A home whose preference file holds stored, as a user's earlier run or
  // hand left it.
  void storePreferences(zortest::ScratchDir& home, const std::string& stored) {
    ASSERT_EQ(0, mkdir(home.at(".zor").c_str(), 0700));
    ASSERT_EQ(0, mkdir(home.at(".zor/config.d").c_str(), 0700));
    home.write(".zor/config.d/zorviewer", stored, 0600);
  }

  // The connection page's proxy fields, a proxy chosen by hand.
  struct ManualProxy {
    Window window = None;
    std::string server, type, userName, password;
  };

  // The connection page opened before connecting, a proxy chosen by hand.
  void chooseManualProxy(e2e::RunningSession& run, ManualProxy& page) {
    ASSERT_NO_FATAL_FAILURE(openConnectionPageBeforeConnecting(run));
    page.window = run.window("Zor Viewer - Options");
    ASSERT_NE(None, page.window);
    page.server = run.find("options", "server");
    page.type = run.find("options", "type");
    page.userName = run.find("options", "username");
    page.password = run.find("options", "password");
    EXPECT_EQ("1\n", run.channel().command("click " + run.find("options", "manual") + " 1"));
  }

  // The session started from the new-connection window, its desktop drawn
  // and the server asked for its picture.
  void connectFromTheNewConnectionWindow(e2e::RunningSession& run) {
    ASSERT_TRUE(run.dialogShown("NewConnDlg"));
    ASSERT_EQ("1\n", run.channel().command("settext NewConnDlg.lyt1.server " + run.server.address()));
    ASSERT_EQ("1\n", run.channel().command("click NewConnDlg.lyt1.btnLyt.connect"));
    EXPECT_TRUE(e2e::pollUntil([&] {
      return run.screen.findDesktopWindow(e2e::RunningSession::desktopName, 640, 480) != None;
    }));
    ASSERT_TRUE(run.recorded("incremental=0"));
  }

}

TEST(OptionsDialog, ViewOnlyFromTheF8MenuStopsTheKeysAndIsSaved) {
  e2e::RunningSession run({});
  ASSERT_NE(None, run.shownDesktop());
  const std::string q = "KeyEvent down=1 key=0x71";
  run.tap(XK_q);
  ASSERT_TRUE(run.recorded(q));

  ASSERT_TRUE(run.chooseFromMenu(XK_o));
  ASSERT_TRUE(run.dialogShown("options"));
  std::string viewOnly = run.find("options", "viewonly");
  EXPECT_EQ(0u, run.channel().command("state " + viewOnly).find("shown 1")) << viewOnly;
  EXPECT_EQ("1\n", run.channel().command("click " + viewOnly + " 1"));
  // "Use these settings for all new connections" is on by default.
  EXPECT_NE(std::string::npos, run.channel().command("state options.main.save").find("\nvalue 1\n"));
  EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.ok"));
  ASSERT_TRUE(run.dialogShown("options", true));

  ASSERT_TRUE(run.settle());
  run.tap(XK_q);
  // A refresh from the menu comes after the key in the viewer's queue: once
  // it reaches the server the key would have too.
  size_t full = count(run.server.record(), "incremental=0");
  ASSERT_TRUE(run.chooseFromMenu(XK_h));
  ASSERT_TRUE(run.recorded("incremental=0", full + 1));
  std::string record = run.server.record();
  EXPECT_EQ(1u, count(record, q)) << record;

  std::string preferences = zortest::ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
  for (const char* name :
       {"SendKeyEvents", "SendPointerEvents", "ServerCutText", "ClientCutText", "ShareFiles", "EnableChat"})
    EXPECT_NE(std::string::npos, preferences.find(std::string(name) + "=0")) << name << "\n" << preferences;
}

// A choice of the dialog takes no typed text: the keys reach its arrow,
// and Down steps it to the next item.
TEST(OptionsDialog, ItsChoicesTakeNoTypedText) {
  e2e::RunningSession run({}, {}, false);
  ASSERT_TRUE(run.dialogShown("NewConnDlg"));
  EXPECT_EQ("1\n", run.channel().command("click " + run.find("NewConnDlg", "options")));
  ASSERT_TRUE(run.dialogShown("options"));
  Window options = run.window("Zor Viewer - Options");
  std::string viewOnly = run.find("options", "viewonly"), menuKey = run.find("options", "menukey");
  ASSERT_EQ("F8", e2e::stateValue(run.channel(), menuKey, "valuestr"));
  // The pointer on the check before the menu key's gives it the keyboard.
  run.screen.focus(options);
  run.clickWithPointer(options, viewOnly);
  ASSERT_TRUE(e2e::pollUntil([&] { return e2e::stateValue(run.channel(), viewOnly, "value") == "1"; }));
  run.tap(XK_Tab);
  run.screen.type("bogus");
  run.tap(XK_Down);
  EXPECT_TRUE(e2e::pollUntil([&] { return e2e::stateValue(run.channel(), menuKey, "valuestr") == "F9"; }))
    << e2e::stateValue(run.channel(), menuKey, "valuestr");
  EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.cancel"));
  EXPECT_TRUE(run.dialogShown("options", true));
}

// Before a connection the dialog has its connection page; the box that
// refuses a proxy runs modally, so the channel answers the Ok only once a
// user has closed the box, with Return or, as it has Ok alone, Escape.
TEST(OptionsDialog, AnInvalidProxyIsRefusedInABoxBeforeConnecting) {
  e2e::RunningSession run({}, {}, false);
  ASSERT_NO_FATAL_FAILURE(openConnectionPageBeforeConnecting(run));
  zortest::Rect row = run.placeOf(run.find("options", "server"));
  auto drawnEnabled = [&] {
    zortest::Image shown = run.screen.grab(run.window("Zor Viewer - Options"));
    bool black = false, white = false;
    for (int y = row.y; y < row.y + row.h && y < shown.height(); y++)
      for (int x = row.x; x < row.x + row.w && x < shown.width(); x++) {
        const zortest::Rgba& p = shown.at(x, y);
        black = black || (p.r == 0 && p.g == 0 && p.b == 0);
        white = white || (p.r == 255 && p.g == 255 && p.b == 255);
      }
    return black && white;
  };
  // Before the choice the row is drawn disabled.
  settled(run.screen, run.window("Zor Viewer - Options"));
  EXPECT_FALSE(drawnEnabled());
  // Chosen with the pointer where the channel places it, below the tabs.
  std::string manual = run.find("options", "manual");
  run.screen.focus(run.window("Zor Viewer - Options"));
  run.clickWithPointer(run.window("Zor Viewer - Options"), manual);
  EXPECT_TRUE(e2e::pollUntil([&] { return e2e::stateValue(run.channel(), manual, "value") == "1"; }));
  std::string server = run.channel().command("state " + run.find("options", "server"));
  // The example shows greyed in the empty field, which is drawn enabled
  // with its label: black label text and a white field, which a disabled
  // row, all greys, has neither of.
  EXPECT_EQ(0u, server.find("shown 1\nenabled 1\n")) << server;
  EXPECT_NE(std::string::npos, server.find("\nvalue \nplaceholder proxyserver:port\n")) << server;
  EXPECT_TRUE(e2e::pollUntil(drawnEnabled));
  zortest::savePng(settled(run.screen, run.window("Zor Viewer - Options")),
                   e2e::buildPath("tests/e2e/options-proxy-example.png"));

  std::string ok = "click options.main.buttons.ok\n";
  for (unsigned long key : {XK_Return, XK_Escape}) {
    ASSERT_EQ(Outcome::Refused, pressOk(run, "options-proxy-refused.png", [&] {
      ASSERT_EQ(ssize_t(ok.size()), write(run.channel().fd, ok.data(), ok.size()));
    }, key)) << key;
    EXPECT_EQ("1\n", run.channel().readReply());
    EXPECT_TRUE(run.dialogShown("options"));
  }
  EXPECT_EQ(0u, run.channel().command("state " + manual).find("shown 1")) << manual;
}

// A password inside the proxy's address shows nowhere in the options
// window: the connection page gives it to its password field, with the
// user to the user name field, and shows the address alone, and the
// expert page shows it hidden. One typed into the server field moves the
// same way; the preferences then keep it as ProxyPassword is kept, the
// window shows it so when opened again, and no log line shows either.
TEST(OptionsDialog, APasswordInsideTheProxyAddressIsNeverShown) {
  const std::string given = "Given-pw7", typed = "Typed@pw9";
  e2e::RunningSession run({"Log=*:file:100", "ProxyServer=socks5://ann:" + given + "@127.0.0.1:1080"}, {}, false);
  ASSERT_TRUE(run.dialogShown("NewConnDlg"));
  auto openConnectionPage = [&] {
    EXPECT_EQ("1\n", run.channel().command("click " + run.find("NewConnDlg", "options")));
    ASSERT_TRUE(run.dialogShown("options"));
    // Opened again, the window remembers the advanced view.
    if (e2e::stateValue(run.channel(), "options.main.buttons.advanced", "shown") == "1") {
      EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.advanced"));
    }
    showPage(run, "Connection");
  };
  ASSERT_NO_FATAL_FAILURE(openConnectionPage());
  Window options = run.window("Zor Viewer - Options");
  ASSERT_NE(None, options);
  std::string server = run.find("options", "server"), user = run.find("options", "username"),
              password = run.find("options", "password");
  EXPECT_EQ("socks5://127.0.0.1:1080", e2e::stateValue(run.channel(), server, "value"));
  EXPECT_EQ("ann", e2e::stateValue(run.channel(), user, "value"));
  EXPECT_EQ("Password", e2e::stateValue(run.channel(), password, "type"));
  EXPECT_EQ("<hidden>", e2e::stateValue(run.channel(), password, "value"));
  zortest::savePng(run.screen.grab(options), e2e::buildPath("tests/e2e/options-proxy-password.png"));

  showPage(run, "Expert");
  ExpertPage expert(run);
  expert.filterBy("ProxyServer");
  expert.select(0);
  EXPECT_EQ("socks5://ann:<hidden>@127.0.0.1:1080", e2e::stateValue(run.channel(), expert.text(), "value"));
  EXPECT_EQ("0:\"ProxyServer\"|\"socks5://ann:<hidden>@127.0.0.1:1080\"\n",
            run.channel().command("listitems " + expert.at("list")));
  zortest::savePng(run.screen.grab(options), e2e::buildPath("tests/e2e/options-proxy-expert.png"));

  // The server field as drawn shows the address alone.
  showPage(run, "Connection");
  EXPECT_TRUE(drawsAs(run, options, server, "socks5://127.0.0.1:1080"));

  // Typed key by key into the server field, by a user who empties it first.
  ASSERT_NO_FATAL_FAILURE(emptyAndClick(run, options, server));
  run.screen.type("ann:" + typed + "@proxy.example:3128");
  EXPECT_TRUE(e2e::pollUntil([&] {
    return e2e::stateValue(run.channel(), server, "value") == "proxy.example:3128";
  })) << e2e::stateValue(run.channel(), server, "value");
  EXPECT_EQ("ann", e2e::stateValue(run.channel(), user, "value"));
  zortest::savePng(run.screen.grab(options), e2e::buildPath("tests/e2e/options-proxy-typed.png"));
  EXPECT_TRUE(drawsAs(run, options, server, "proxy.example:3128"));
  ASSERT_EQ(Outcome::Closed, clickOk(run, "options-proxy-password-refused.png"));

  std::string preferences = zortest::ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
  for (const char* line : {"ProxyServer=proxy.example:3128\n", "ProxyUserName=ann\n", "ProxyPassword="})
    EXPECT_NE(std::string::npos, preferences.find(line)) << line << "\n" << preferences;
  ASSERT_NO_FATAL_FAILURE(openConnectionPage());
  EXPECT_EQ("proxy.example:3128", e2e::stateValue(run.channel(), server, "value"));
  EXPECT_EQ("<hidden>", e2e::stateValue(run.channel(), password, "value"));

  std::string log = zortest::ScratchDir::read(run.viewer.home.at(".zor/zorviewer.log"));
  EXPECT_NE(std::string::npos, log.find("ProxyServer=socks5://ann:<hidden>@127.0.0.1:1080 (Preference)")) << log;
  for (const std::string& secret : {given, typed}) {
    EXPECT_EQ(std::string::npos, preferences.find(secret)) << preferences;
    EXPECT_EQ(std::string::npos, log.find(secret)) << log;
    EXPECT_EQ(std::string::npos, run.viewer.process.output().find(secret));
  }
}

// Each form of proxy address the connector takes, typed by a user into
// the server field after choosing a proxy by hand (where the example shows
// greyed), is kept through the page: the type follows the address's
// scheme, and a type chosen afterwards rewrites it; a password inside goes
// to its hidden field. The session then reaches the server through the
// proxy with what the page kept, the password sent whole and shown,
// logged or saved nowhere.
TEST(OptionsDialog, EveryProxyFormTheConnectorTakesIsKeptThroughThePage) {
  using zortest::ScriptedProxy;
  using zortest::bytes;
  enum { Http = 0, Socks = 1, Untouched = -1 };
  struct Case {
    int before;        // the type chosen before typing
    std::string typed; // "@P" stands for the proxy's endpoint
    int after;         // the type chosen after typing
    std::string server;
    int type;
    std::string user, password;
  } cases[] = {
    {Socks, "@P", Untouched, "@P", Socks, "", ""},
    {Untouched, "@P", Untouched, "@P", Http, "", ""},
    {Untouched, "socks5://@P", Untouched, "socks5://@P", Socks, "", ""},
    {Socks, "http://@P", Untouched, "http://@P", Http, "", ""},
    {Untouched, "http://user:S3cret@@P", Untouched, "http://@P", Http, "user", "S3cret"},
    {Untouched, "socks5://ann:p@ss:w/0 rd@@P", Untouched, "socks5://@P", Socks, "ann", "p@ss:w/0 rd"},
    {Socks, "http://ann:5O%40ff@@P", Untouched, "http://@P", Http, "ann", "5O@ff"},
    {Socks, "bob:Pass word@@P", Untouched, "@P", Socks, "bob", "Pass word"},
    {Untouched, "socks5://ann:Sw1tch@@P", Http, "http://@P", Http, "ann", "Sw1tch"},
    {Untouched, "http://ann:Sw2tch@@P", Socks, "socks5://@P", Socks, "ann", "Sw2tch"},
  };
  const std::string challenge =
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Basic realm=\"zor\"\r\nContent-Length: 0\r\n\r\n";
  auto withEndpoint = [](std::string text, const std::string& endpoint) {
    size_t at = text.find("@P");
    return at == std::string::npos ? text : text.replace(at, 2, endpoint);
  };
  int shot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + (c.after == Untouched ? "" : c.after == Socks ? ", then SOCKS" : ", then HTTP"));
    e2e::RunningSession run({"Log=*:file:100"}, {}, false);
    int serverPort = std::stoi(run.server.port);
    const std::string& user = c.user;
    ScriptedProxy::Script script;
    if (c.type == Socks && user.empty())
      script = {ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 0}))};
    else if (c.type == Socks)
      script = {ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})),
                ScriptedProxy::read(3 + user.size() + c.password.size()), ScriptedProxy::send(bytes({1, 0}))};
    if (c.type == Socks)
      script.insert(script.end(), {ScriptedProxy::read(10),
                                   ScriptedProxy::send(bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0}))});
    if (c.type == Http && !user.empty())
      script = {ScriptedProxy::readHeader(), ScriptedProxy::send(challenge)};
    if (c.type == Http)
      script.insert(script.end(), {ScriptedProxy::readHeader(), ScriptedProxy::send("HTTP/1.1 200 OK\r\n\r\n")});
    script.push_back(ScriptedProxy::forward(serverPort));
    ScriptedProxy proxy({script});

    ManualProxy page;
    ASSERT_NO_FATAL_FAILURE(chooseManualProxy(run, page));
    Window options = page.window;
    const std::string &server = page.server, &type = page.type, &userName = page.userName,
                      &password = page.password;
    if (c.before != Untouched) {
      EXPECT_EQ("1\n", run.channel().command("select " + type + " " + std::to_string(c.before)));
    }
    // The user types at the end of what the field holds.
    run.screen.focus(options);
    run.clickWithPointer(options, server);
    run.screen.key(XK_End, true);
    run.screen.key(XK_End, false);
    run.screen.type(withEndpoint(c.typed, proxy.endpoint()));
    // Typed whole once the field ends with the address and holds no '@'.
    EXPECT_TRUE(e2e::pollUntil([&] {
      std::string shown = e2e::stateValue(run.channel(), server, "value");
      return shown.size() >= proxy.endpoint().size() && shown.find('@') == std::string::npos &&
             shown.compare(shown.size() - proxy.endpoint().size(), std::string::npos, proxy.endpoint()) == 0;
    })) << e2e::stateValue(run.channel(), server, "value");
    std::string expected = withEndpoint(c.server, proxy.endpoint());
    if (c.after != Untouched) {
      EXPECT_EQ("1\n", run.channel().command("select " + type + " " + std::to_string(c.after)));
    }
    EXPECT_EQ(expected, e2e::stateValue(run.channel(), server, "value"));
    EXPECT_EQ(std::to_string(c.type), e2e::stateValue(run.channel(), type, "value"));
    EXPECT_EQ(user, e2e::stateValue(run.channel(), userName, "value"));
    EXPECT_EQ("<hidden>", e2e::stateValue(run.channel(), password, "value"));
    zortest::savePng(run.screen.grab(options),
                     e2e::buildPath("tests/e2e/options-proxy-form-" + std::to_string(shot++) + ".png"));
    ASSERT_EQ(Outcome::Closed, clickOk(run, "options-proxy-form-refused.png"));
    ASSERT_NO_FATAL_FAILURE(connectFromTheNewConnectionWindow(run));
    std::string sent = proxy.received(0);
    if (c.type == Socks && user.empty()) {
      EXPECT_EQ(bytes({5, 2, 2, 0, 5, 1, 0, 1, 127, 0, 0, 1}), sent.substr(0, 12));
    }
    if (c.type == Socks && !user.empty()) {
      EXPECT_EQ(bytes({5, 2, 2, 0, 1, static_cast<unsigned char>(user.size())}) + user +
                    bytes({static_cast<unsigned char>(c.password.size())}) + c.password,
                sent.substr(0, 7 + user.size() + c.password.size()));
    }
    if (c.type == Http) {
      EXPECT_EQ(0u, sent.find("CONNECT 127.0.0.1:" + run.server.port)) << sent;
      std::string pair = user + ":" + c.password;
      plat::String basic = plat::base64Encode(static_cast<int>(pair.size()),
                                              reinterpret_cast<const unsigned char*>(pair.data()), false);
      EXPECT_EQ(user.empty() ? 0u : 1u, count(sent, "Proxy-Authorization: Basic " + std::string(basic.get()) + "\r\n"));
    }

    std::string preferences = zortest::ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
    std::string ownType = c.type == Socks ? "socks" : "httpconnect";
    for (const std::string& line : {"ProxyServer=" + expected + "\n", "ProxyType=" + ownType + "\n"})
      EXPECT_NE(std::string::npos, preferences.find(line)) << line << "\n" << preferences;
    if (c.password.empty()) continue;
    std::string log = zortest::ScratchDir::read(run.viewer.home.at(".zor/zorviewer.log"));
    std::string typed = withEndpoint(c.typed, proxy.endpoint());
    std::string written = typed.substr(typed.find(user + ":") + user.size() + 1);
    written = written.substr(0, written.rfind('@'));
    for (const std::string& secret : {c.password, written}) {
      EXPECT_EQ(std::string::npos, preferences.find(secret)) << preferences;
      EXPECT_EQ(std::string::npos, log.find(secret)) << log;
      EXPECT_EQ(std::string::npos, run.viewer.process.output().find(secret));
    }
  }
}

namespace {

  // A user at the connection page's proxy fields, with the keyboard and
  // the pointer: "{proxy}" in a text typed or pasted stands for the
  // proxy's endpoint, "{other}" for another that nothing listens on.
  struct ProxyTypist {
    std::string filledIn(std::string text) const {
      for (const auto& token : {std::make_pair(std::string("{proxy}"), proxy),
                                std::make_pair(std::string("{other}"), std::string("127.0.0.1:1"))})
        for (size_t at; (at = text.find(token.first)) != std::string::npos;)
          text.replace(at, token.first.size(), token.second);
      return text;
    }
    void type(const std::string& text) { run.screen.type(filledIn(text)); }
    void press(unsigned long keysym, size_t times = 1, unsigned long modifier = 0) {
      if (modifier) run.screen.key(modifier, true);
      for (size_t i = 0; i < times; i++) run.tap(keysym);
      if (modifier) run.screen.key(modifier, false);
    }
    void selectAll() { press(XK_a, 1, XK_Control_L); }
    // Once per character of the proxy's endpoint.
    void overTheProxy(unsigned long keysym, unsigned long modifier = 0) { press(keysym, proxy.size(), modifier); }
    // Ctrl+V with the clipboard another program's, which answers the
    // viewer's request for it.
    void paste(const std::string& text) {
      Atom clipboard = run.screen.atom("CLIPBOARD");
      run.screen.own(clipboard, filledIn(text));
      int answered = run.screen.textsAnswered();
      press(XK_v, 1, XK_Control_L);
      ASSERT_TRUE(e2e::pollUntil([&] {
        run.screen.serve();
        return run.screen.textsAnswered() > answered;
      }));
    }
    // Types text over what the field holds, then clicks back into the
    // server field.
    void typeInto(const std::string& field, const std::string& text) {
      run.clickWithPointer(page.window, field);
      selectAll();
      type(text);
      run.clickWithPointer(page.window, page.server);
    }
    // The user and password typed into their fields, then the address
    // typed over what the server field holds.
    void fieldsThenAddress(const std::string& user, const std::string& password, const std::string& address) {
      typeInto(page.userName, user);
      typeInto(page.password, password);
      selectAll();
      type(address);
    }

    e2e::RunningSession& run;
    const ManualProxy& page;
    std::string proxy;
  };

}

// A proxy address edited over one whose user information the page moved
// into its own fields, however the edit is made: typed over all of it,
// pasted over it, part of it deleted or typed into. The fields, and the
// proxy then, get the user and password of the address as it stands,
// never joined to those moved before; a password with '@', ':' or "%40"
// in it still moves whole, also typed key by key with a slip mended, and
// what the user typed into the fields themselves stays until an address
// brings its own. The passwords are shown, logged or saved nowhere.
TEST(OptionsDialog, AProxyAddressEditedOverOneWithCredentialsGivesItsOwn) {
  using zortest::ScriptedProxy;
  using zortest::bytes;
  struct Case {
    const char* what;
    std::string first; // typed key by key into the empty server field
    std::string shownFirst;
    std::function<void(ProxyTypist&)> edit;
    std::string user, password;
  } cases[] = {
    {"typed over all of it", "socks5://user:secret1@{other}", "socks5://{other}",
     [](ProxyTypist& t) { t.selectAll(); t.type("socks5://user:secret2@{proxy}"); }, "user", "secret2"},
    {"typed over, '@' and ':' in the password", "socks5://first:S3cr3t@{other}", "socks5://{other}",
     [](ProxyTypist& t) { t.selectAll(); t.type("socks5://second:a@b:c@{proxy}"); }, "second", "a@b:c"},
    {"typed over, \"%40\" in the password", "socks5://first:S3cr3t@{other}", "socks5://{other}",
     [](ProxyTypist& t) { t.selectAll(); t.type("socks5://bob:x%40y@{proxy}"); }, "bob", "x@y"},
    {"pasted over all of it", "socks5://user:secret1@{other}", "socks5://{other}",
     [](ProxyTypist& t) { t.selectAll(); t.paste("socks5://second:a@b@{proxy}"); }, "second", "a@b"},
    {"pasted over the scheme left", "socks5://user:secret1@", "socks5://",
     [](ProxyTypist& t) { t.selectAll(); t.paste("socks5://user:secret2@{proxy}"); }, "user", "secret2"},
    {"the host deleted key by key, a user typed", "socks5://user:secret1@{proxy}", "socks5://{proxy}",
     [](ProxyTypist& t) { t.overTheProxy(XK_BackSpace); t.type("bob:secret2@{proxy}"); }, "bob", "secret2"},
    {"the host selected and deleted, a user typed", "socks5://user:secret1@{proxy}", "socks5://{proxy}",
     [](ProxyTypist& t) {
       t.overTheProxy(XK_Left, XK_Shift_L);
       t.press(XK_Delete);
       t.type("bob:secret2@{proxy}");
     },
     "bob", "secret2"},
    {"a user typed in front of the host", "socks5://user:secret1@{proxy}", "socks5://{proxy}",
     [](ProxyTypist& t) {
       t.press(XK_Home);
       t.press(XK_Right, 9);
       t.type("bob:secret2@");
     },
     "bob", "secret2"},
    {"a slip after the password's '@' mended", "socks5://ann:se@cretX", "socks5://cretX",
     [](ProxyTypist& t) { t.press(XK_BackSpace); t.type("@{proxy}"); }, "ann", "se@cret"},
    {"the fields typed, then the address", "socks5://user:secret1@{other}", "socks5://{other}",
     [](ProxyTypist& t) { t.fieldsThenAddress("carol", "pw:3@x", "socks5://{proxy}"); }, "carol", "pw:3@x"},
    {"the fields typed, then an address with its own", "socks5://user:secret1@{other}", "socks5://{other}",
     [](ProxyTypist& t) { t.fieldsThenAddress("carol", "pw3", "socks5://dave:pw4@{proxy}"); }, "dave", "pw4"},
  };
  int shot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::RunningSession run({"Log=*:file:100"}, {}, false);
    ScriptedProxy proxy({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})),
                          ScriptedProxy::readSocks5Credentials(), ScriptedProxy::send(bytes({1, 0})),
                          ScriptedProxy::read(10), ScriptedProxy::send(bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0})),
                          ScriptedProxy::forward(std::stoi(run.server.port))}});
    ManualProxy page;
    ASSERT_NO_FATAL_FAILURE(chooseManualProxy(run, page));
    ProxyTypist typist{run, page, proxy.endpoint()};
    auto shows = [&](const std::string& server, const std::string& user) {
      return e2e::pollUntil([&] {
        return e2e::stateValue(run.channel(), page.server, "value") == typist.filledIn(server) &&
               e2e::stateValue(run.channel(), page.userName, "value") == user;
      });
    };
    run.screen.focus(page.window);
    run.clickWithPointer(page.window, page.server);
    typist.type(c.first);
    std::string firstUser = c.first.substr(9, c.first.find(':', 9) - 9);
    ASSERT_TRUE(shows(c.shownFirst, firstUser)) << e2e::stateValue(run.channel(), page.server, "value");
    ASSERT_NO_FATAL_FAILURE(c.edit(typist));
    // Each edit ends with a server field and a user no step before showed.
    EXPECT_TRUE(shows("socks5://{proxy}", c.user))
      << e2e::stateValue(run.channel(), page.server, "value") << " / "
      << e2e::stateValue(run.channel(), page.userName, "value");
    EXPECT_EQ("<hidden>", e2e::stateValue(run.channel(), page.password, "value"));
    zortest::savePng(run.screen.grab(page.window),
                     e2e::buildPath("tests/e2e/options-proxy-edited-" + std::to_string(shot++) + ".png"));
    ASSERT_EQ(Outcome::Closed, clickOk(run, "options-proxy-edited-refused.png"));
    ASSERT_NO_FATAL_FAILURE(connectFromTheNewConnectionWindow(run));

    std::string user, password;
    EXPECT_TRUE(zortest::socks5Credentials(proxy.received(0), user, password));
    EXPECT_EQ(c.user, user);
    EXPECT_EQ(c.password, password);

    std::string preferences = zortest::ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
    EXPECT_NE(std::string::npos, preferences.find("ProxyServer=" + typist.filledIn("socks5://{proxy}\n")))
      << preferences;
    std::string log = zortest::ScratchDir::read(run.viewer.home.at(".zor/zorviewer.log"));
    for (const std::string& secret : {c.password, std::string("secret1"), std::string("S3cr3t")}) {
      EXPECT_EQ(std::string::npos, preferences.find(secret)) << preferences;
      EXPECT_EQ(std::string::npos, log.find(secret)) << log;
      EXPECT_EQ(std::string::npos, run.viewer.process.output().find(secret));
    }
  }
}

// A LogDir naming a variable that is not set, typed on the Expert page
// and sent with a click on Ok, is refused in a box, in the advanced view
// and in the basic one, which has no logging page; the dialog stays,
// nothing is saved and the program goes on.
TEST(OptionsDialog, ALogDirThatCannotBeExpandedIsRefusedInEitherViewAndNothingSaved) {
  for (bool basic : {false, true}) {
    SCOPED_TRACE(basic ? "basic view" : "advanced view");
    e2e::RunningSession run({});
    ASSERT_NO_FATAL_FAILURE(openAdvancedPage(run, "Expert"));
    ExpertPage page(run);
    page.filterBy("LogDir");
    page.select(0);
    EXPECT_EQ("1\n", run.channel().command("settext " + page.text() + " $NOSUCHVAR/x"));
    if (basic) {
      EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.basic"));
    }

    ASSERT_EQ(Outcome::Refused, clickOk(run, basic ? "options-logdir-refused-basic.png" : "options-logdir-refused.png"));
    EXPECT_TRUE(run.dialogShown("options"));
    if (!basic) {
      EXPECT_EQ("$NOSUCHVAR/x", e2e::stateValue(run.channel(), page.text(), "value"));
    }

    EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.cancel"));
    ASSERT_TRUE(run.dialogShown("options", true));
    std::string preferences = zortest::ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
    EXPECT_EQ(std::string::npos, preferences.find("LogDir")) << preferences;
  }
}

// A LogDir stored in the preferences that names a variable which is not
// set is the program's to pass over (it logs it and uses the built-in
// place, as at start-up): it keeps no other change from being applied and
// saved. Only a value the user types is refused.
TEST(OptionsDialog, AStoredLogDirThatCannotBeExpandedBlocksNoOtherChange) {
  zortest::ScratchDir home("zorE2eHome");
  ASSERT_NO_FATAL_FAILURE(storePreferences(home, "LogDir=$NOSUCHVAR/x\n"));
  e2e::RunningSession run({}, {}, true, &home);
  ASSERT_NO_FATAL_FAILURE(openAdvancedPage(run, "Troubleshooting"));
  // The Logging page names the value passed over and shows the place used.
  std::string info = e2e::stateValue(run.channel(), run.find("options", "logfile"), "label");
  EXPECT_NE(std::string::npos, info.find("$NOSUCHVAR/x\" not used")) << info;
  EXPECT_NE(std::string::npos, info.find(home.at(".zor/zorviewer.log"))) << info;
  Window options = run.window("Zor Viewer - Options");
  ASSERT_NE(None, options);
  zortest::savePng(run.screen.grab(options), e2e::buildPath("tests/e2e/options-logging-stored-logdir.png"));

  ASSERT_NO_FATAL_FAILURE(showPage(run, "Inputs"));
  EXPECT_EQ("1\n", run.channel().command("click " + run.find("options", "EnableChat") + " 0"));
  ASSERT_EQ(Outcome::Closed, clickOk(run, "options-logdir-stored-refused.png"));
  std::string preferences = zortest::ScratchDir::read(home.at(".zor/config.d/zorviewer"));
  EXPECT_NE(std::string::npos, preferences.find("EnableChat=0")) << preferences;
  EXPECT_NE(std::string::npos, preferences.find("LogDir=$NOSUCHVAR/x")) << preferences;
  // The stored problem was news at start-up only, not again on Ok.
  std::string output = run.viewer.process.output();
  EXPECT_EQ(1u, count(output, "LogDir \"$NOSUCHVAR/x\" not used")) << output;

  // Another such value typed over it is the user's, and refused.
  ASSERT_TRUE(run.chooseFromMenu(XK_o));
  ASSERT_TRUE(run.dialogShown("options"));
  ASSERT_NO_FATAL_FAILURE(showPage(run, "Expert"));
  ExpertPage page(run);
  page.filterBy("LogDir");
  page.select(0);
  EXPECT_EQ("1\n", run.channel().command("settext " + page.text() + " $NOSUCHVAR/y"));
  EXPECT_EQ(Outcome::Refused, clickOk(run, "options-logdir-retyped-refused.png"));
  EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.cancel"));
  ASSERT_TRUE(run.dialogShown("options", true));
}

// A log file that cannot be written is no silent loss: standard error says
// so once, however many lines go to the file, and the Logging page shows
// the place and why rather than a file "to be created".
TEST(OptionsDialog, ALogFileThatCannotBeWrittenIsToldOnceAndShownOnTheLoggingPage) {
  e2e::RunningSession run({"LogDir=/proc/nonexistent", "Log=*:file:100"});
  const std::string told = "Cannot write the log file /proc/nonexistent/zorviewer.log: ";
  EXPECT_NE("", run.viewer.process.waitForLineWith(told)) << run.viewer.process.outputOnce();
  ASSERT_NO_FATAL_FAILURE(openAdvancedPage(run, "Troubleshooting"));
  std::string info = e2e::stateValue(run.channel(), run.find("options", "logfile"), "label");
  // The channel shows a line break as "\n".
  EXPECT_EQ("Log output directed to file is lost: the following cannot be written:\\n"
            "/proc/nonexistent/zorviewer.log\\n"
            "mkDir(/proc/nonexistent): No such file or directory (2)",
            info);
  Window options = run.window("Zor Viewer - Options");
  ASSERT_NE(None, options);
  zortest::savePng(run.screen.grab(options), e2e::buildPath("tests/e2e/options-logging-unwritable.png"));
  ASSERT_EQ(Outcome::Closed, clickOk(run, "options-logging-unwritable-refused.png"));
  EXPECT_EQ(0u, count(run.viewer.process.output(), told));
}

// A log on a full disk is no silent loss either: standard error says so
// once, the Logging page shows why, and lines reach the file again once
// there is room.
TEST(OptionsDialog, ALogOnAFullDiskIsToldOnceAndShownOnTheLoggingPage) {
  zortest::SmallDisk disk(1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  e2e::giveToNobody(disk.path());
  ASSERT_TRUE(disk.fill("filler"));
  e2e::RunningSession run({"LogDir=" + disk.path(), "Log=*:file:100"});
  const std::string path = disk.at("zorviewer.log");
  const std::string told = "Cannot write the log file " + path + ": write: No space left on device (28)";
  EXPECT_NE("", run.viewer.process.waitForLineWith(told)) << run.viewer.process.outputOnce();
  ASSERT_NO_FATAL_FAILURE(openAdvancedPage(run, "Troubleshooting"));
  std::string info = e2e::stateValue(run.channel(), run.find("options", "logfile"), "label");
  EXPECT_EQ("Log output directed to file is lost: the following cannot be written:\\n" + path +
              "\\nwrite: No space left on device (28)",
            info);
  Window options = run.window("Zor Viewer - Options");
  ASSERT_NE(None, options);
  zortest::savePng(run.screen.grab(options), e2e::buildPath("tests/e2e/options-logging-full-disk.png"));

  ASSERT_EQ(0, unlink(disk.at("filler").c_str()));
  ASSERT_EQ(Outcome::Closed, clickOk(run, "options-logging-full-disk-refused.png"));
  EXPECT_TRUE(e2e::pollUntil([&] { return zortest::ScratchDir::read(path).find(" zorviewer[") != std::string::npos; }));
  // Told when it came, never again.
  std::string output = run.viewer.process.output();
  EXPECT_EQ(0u, count(output, told)) << output;
}

// After any change of the Expert page's filter, the details, the edit
// bound to them and what Ok saves follow the highlighted row: the
// selected parameter keeps its highlight where it is still listed, and
// where it is not nothing is selected and there is nothing to type into.
TEST(OptionsDialog, TheExpertDetailsFollowTheHighlightedRowAcrossFilters) {
  e2e::RunningSession run({});
  ASSERT_NO_FATAL_FAILURE(openAdvancedPage(run, "Expert"));
  Window options = run.window("Zor Viewer - Options");
  ASSERT_NE(None, options);
  ExpertPage page(run);
  struct Case {
    const char* filter;
    const char* selected;  // "" for none
  };
  const Case cases[] = {
    {"Log", "LogFile"},
    {"", "LogFile"},
    {"NoParameterIsNamedSo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    page.filterBy("LogFile");
    page.select(0);
    ASSERT_EQ("LogFile", page.details());
    page.filterBy(c.filter);
    EXPECT_EQ(c.selected, page.highlighted());
    EXPECT_EQ(c.selected, page.details());
    EXPECT_EQ(*c.selected != 0, page.editShown());
  }

  // The same typed key by key, each key a change of the filter.
  page.filterBy("LogFile");
  page.select(0);
  for (const char* typed : {"L", "Lo", "Log", "LogD", "LogDi", "LogDir"}) page.filterBy(typed);
  ASSERT_EQ(std::vector<std::string>{"LogDir"}, page.rows());
  EXPECT_EQ("", page.highlighted());
  EXPECT_EQ("", page.details());
  EXPECT_FALSE(page.editShown());
  zortest::savePng(run.screen.grab(options), e2e::buildPath("tests/e2e/options-expert-filtered.png"));

  // A value typed for the row chosen then reaches that parameter alone.
  page.select(0);
  EXPECT_EQ("LogDir", page.details());
  EXPECT_EQ("1\n", run.channel().command("settext " + page.text() + " /tmp/zz"));
  ASSERT_EQ(Outcome::Closed, clickOk(run, "options-expert-refused.png"));
  std::string preferences = zortest::ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
  EXPECT_NE(std::string::npos, preferences.find("LogDir=/tmp/zz")) << preferences;
  EXPECT_EQ(std::string::npos, preferences.find("LogFile")) << preferences;
}

// The colour level changed in the options (full, on the Expert page) while
// the server's desktop changes size: a 3.8 server ending every answer with
// a size change while the viewer asks in the colour map, the change going
// out after the next; a 4.1 server answering the flagged whole request of
// the change's handshake with a size change alone, the sync's reply in the
// same write. Both take effect and the session goes on: full colour at the
// size of the moment, the picture exact.
TEST(OptionsDialog, AColourLevelChangedDuringAResizeTakesEffectWithIt) {
  zortest::Image served(640, 480, {37, 113, 201, 255});
  served.fill({20, 30, 90, 60}, {201, 77, 13, 255});
  zortest::ScratchDir dir("zorE2eLevel");
  served.savePpm(dir.at("served.ppm"));
  const std::string fullColour = "SetPixelFormat bpp=32 depth=24";
  struct Case {
    const char* name;
    std::vector<std::string> server;
  } cases[] = {
    {"3.8", {"--answer", "every", "--resize-mapped-answers", "600x440,620x460"}},
    {"4.1", {"--version", "4.1", "--resize-on-format-change", "600x440"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> server = {"--image", dir.at("served.ppm"), "--encoding", "client"};
    server.insert(server.end(), c.server.begin(), c.server.end());
    e2e::RunningSession run({"AutoSelect=0", "ColorLevel=pal8"}, server);
    run.viewer.process.failOnUnaskedEnd();
    ASSERT_TRUE(run.recorded("incremental=1"));
    ASSERT_TRUE(e2e::caughtUp(run.channel(), run.server));
    ASSERT_EQ("1\n", run.channel().command("menu cmisc_optionsdlg_f8menu"));
    ASSERT_TRUE(run.dialogShown("options"));
    EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.advanced"));
    showPage(run, "Expert");
    ExpertPage page(run);
    page.filterBy("ColorLevel");
    page.select(0);
    ASSERT_EQ("ColorLevel", page.details());
    EXPECT_EQ("1\n", run.channel().command("settext " + page.text() + " full"));
    EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.ok"));
    int w = 0, h = 0;
    ASSERT_TRUE(e2e::pollUntil([&] { return e2e::wholeRequestAfter(run.server.record(), fullColour, w, h); }))
      << run.server.record();
    EXPECT_NE(std::make_pair(640, 480), std::make_pair(w, h)) << "no size change met it";
    Window desktop = None;
    ASSERT_TRUE(e2e::pollUntil([&] {
      return (desktop = run.screen.findDesktopWindow(e2e::RunningSession::desktopName, w, h)) != None;
    }));
    const zortest::Image expected = served.crop({0, 0, w, h});
    EXPECT_TRUE(e2e::pollUntil([&] { return run.screen.grab(desktop) == expected; }));
    EXPECT_TRUE(e2e::pollUntil([&] {
      std::string record = run.server.record();
      return record.find("incremental=1", record.find(fullColour)) != std::string::npos;
    })) << run.server.record();
    EXPECT_TRUE(e2e::goesOn(run.channel(), run.server));
    EXPECT_EQ("1\n", run.channel().command("menu cmisc_closeconn_f8menu"));
    EXPECT_EQ(0, run.viewer.process.finish());
  }
}

// AutoSelect turned off and on again in the options window while the
// screen stays still: the line, fast but 30 ms long, is judged again and
// full colour comes back, as it came at first.
TEST(OptionsDialog, AutoSelectTurnedOffAndOnAgainOnAStillScreenJudgesTheLineAgain) {
  const std::string fullColour = "SetPixelFormat bpp=32 depth=24", mapped = "SetPixelFormat bpp=8 depth=8";
  e2e::RunningSession run({"AutoSelect=1"}, {"--version", "4.1", "--latency", "30"});
  run.viewer.process.failOnUnaskedEnd();
  // Whether what stands after the latest first.
  auto after = [&](const std::string& what, const std::string& first) {
    std::string record = run.server.record();
    size_t at = record.rfind(first);
    return at != std::string::npos && record.find(what, at) != std::string::npos;
  };
  ASSERT_TRUE(run.recorded(fullColour)) << run.viewer.process.outputOnce();
  ASSERT_NO_FATAL_FAILURE(setAutoSelect(run, false));
  ASSERT_TRUE(e2e::pollUntil([&] { return after("incremental=1", mapped); })) << run.server.record();
  ASSERT_NO_FATAL_FAILURE(setAutoSelect(run, true));
  EXPECT_TRUE(e2e::pollUntil([&] { return after(fullColour, mapped); }))
    << run.server.record() << run.viewer.process.outputOnce();
  EXPECT_TRUE(e2e::goesOn(run.channel(), run.server));
  EXPECT_EQ("1\n", run.channel().command("menu cmisc_closeconn_f8menu"));
  EXPECT_EQ(0, run.viewer.process.finish());
}

// The custom scaling row: the "x" between the two sizes stands on the
// line of their text.
TEST(OptionsDialog, TheCustomScalingXStandsLevelWithTheSizes) {
  e2e::RunningSession run({});
  ASSERT_NO_FATAL_FAILURE(openAdvancedPage(run, "Display"));
  std::string by = run.find("options", "by"), width = run.find("options", "x");
  ASSERT_NE("", by);
  // Custom scaling chosen, so that the sizes can be typed.
  EXPECT_EQ("1\n", run.channel().command("click " + run.find("options", "custom") + " 1"));
  // The top and height of an element in its row.
  auto across = [&](const std::string& element) {
    return std::make_pair(e2e::statePair(run.channel(), element, "pos").second,
                          e2e::statePair(run.channel(), element, "size").second);
  };
  // A static draws its text at its top: it must be no higher than its
  // text, and centred as the edit is (twice the centres, so halves count).
  std::pair<int, int> edit = across(width), x = across(by);
  EXPECT_LT(x.second, edit.second);
  EXPECT_NEAR(2 * edit.first + edit.second, 2 * x.first + x.second, 1);
  Window options = run.window("Zor Viewer - Options");
  if (options != None)
    zortest::savePng(run.screen.grab(options), e2e::buildPath("tests/e2e/options-display.png"));
}

// An address pasted with a password longer than an edit's usual hold moves
// whole: cut inside the password, its tail stayed in the server field and
// went to the preferences in the clear, and the password was shortened.
TEST(OptionsDialog, AProxyAddressWithALongPasswordMovesWhole) {
  e2e::RunningSession run({}, {}, false);
  ASSERT_NO_FATAL_FAILURE(openConnectionPageBeforeConnecting(run));
  EXPECT_EQ("1\n", run.channel().command("click " + run.find("options", "manual") + " 1"));
  const std::string password = std::string(300, 'q') + "@" + std::string(300, 'w');
  std::string server = run.find("options", "server");
  EXPECT_EQ("1\n", run.channel().command("settext " + server + " socks5://ann:" + password + "@127.0.0.1:1080"));
  EXPECT_EQ("socks5://127.0.0.1:1080", e2e::stateValue(run.channel(), server, "value"));
  EXPECT_EQ("ann", e2e::stateValue(run.channel(), run.find("options", "username"), "value"));
  EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.ok"));
  EXPECT_TRUE(run.dialogShown("options", true));

  std::string preferences = zortest::ScratchDir::read(run.viewer.home.at(".zor/config.d/zorviewer"));
  EXPECT_NE(std::string::npos, preferences.find("ProxyServer=socks5://127.0.0.1:1080\n")) << preferences;
  EXPECT_EQ(std::string::npos, preferences.find("qqqq")) << preferences;
  EXPECT_EQ(std::string::npos, preferences.find("wwww")) << preferences;
  // The stored form covers the whole password, eight bytes a block as hex.
  const std::string key = "ProxyPassword=";
  size_t stored = preferences.find(key);
  ASSERT_NE(std::string::npos, stored) << preferences;
  EXPECT_EQ(2 * ((password.size() + 7) / 8 * 8), preferences.find('\n', stored) - stored - key.size());
}

// AutoSelect turned off and on again once the line was found fast, on a
// screen that stays still: before 4.0 the colour level it drops to waits
// for the next update, so full colour may stay meanwhile, and the
// connection information must not show it with a slow line's figure.
TEST(OptionsDialog, TheLineSpeedShownAgreesWithTheColourLevelInUseAfterAutoSelectIsToggled) {
  const std::string fullColour = "SetPixelFormat bpp=32 depth=24";
  e2e::RunningSession run({"AutoSelect=1", "Log=*:stderr:30,AutoSelector:stderr:100"}, {"--latency", "30"});
  run.viewer.process.failOnUnaskedEnd();
  ASSERT_TRUE(run.recorded(fullColour)) << run.viewer.process.outputOnce();
  ASSERT_NO_FATAL_FAILURE(setAutoSelect(run, false));
  ASSERT_NO_FATAL_FAILURE(setAutoSelect(run, true));
  ASSERT_EQ("1\n", run.channel().command("menu cmisc_infodlg_f8menu"));
  ASSERT_TRUE(run.dialogShown("infodlg"));
  std::string format = e2e::stateValue(run.channel(), "infodlg.vlay.3.value", "label");
  std::string speed = e2e::stateValue(run.channel(), "infodlg.vlay.7.value", "label");
  // Whichever level is in use by now (an update may have come between the
  // two changes, or the line been judged fast again), the figure agrees.
  if (format.find("depth 24") == 0)
    EXPECT_GT(std::atoi(speed.c_str()), 3000) << format << " / " << speed << "\n" << run.viewer.process.outputOnce();
  else
    EXPECT_GE(3000, std::atoi(speed.c_str())) << format << " / " << speed << "\n" << run.viewer.process.outputOnce();
  EXPECT_TRUE(e2e::goesOn(run.channel(), run.server));
  EXPECT_EQ("1\n", run.channel().command("menu cmisc_closeconn_f8menu"));
  EXPECT_EQ(0, run.viewer.process.finish());
}

// Ok pressed ten times on a slow line, probes under way: the options stay
// as they were, so nothing more than the line's own round of probes goes
// out; no format change and no request for the whole screen.
TEST(OptionsDialog, OkPressedTenTimesOnASlowLineAsksForNothingMore) {
  for (const char* version : {"3.8", "4.1"}) {
    SCOPED_TRACE(version);
    e2e::RunningSession run({"AutoSelect=1"}, {"--version", version, "--throttle", "1000"});
    run.viewer.process.failOnUnaskedEnd();
    ASSERT_TRUE(run.recorded("incremental=1")) << run.viewer.process.outputOnce();
    std::string before = run.server.record();
    for (int i = 0; i < 10; i++) {
      ASSERT_EQ("1\n", run.channel().command("menu cmisc_optionsdlg_f8menu"));
      ASSERT_TRUE(run.dialogShown("options"));
      EXPECT_EQ("1\n", run.channel().command("click options.main.buttons.ok"));
      ASSERT_TRUE(run.dialogShown("options", true));
    }
    // Whatever the Oks sent is recorded by now.
    ASSERT_TRUE(e2e::goesOn(run.channel(), run.server));
    std::string record = run.server.record();
    EXPECT_EQ(count(before, "SetPixelFormat"), count(record, "SetPixelFormat")) << record;
    EXPECT_EQ(count(before, "incremental=0 x=0 y=0 w=640 h=480"), count(record, "incremental=0 x=0 y=0 w=640 h=480"))
      << record;
    EXPECT_EQ("1\n", run.channel().command("menu cmisc_closeconn_f8menu"));
    EXPECT_EQ(0, run.viewer.process.finish());
  }
}
