/*
 * Runs the TCP connector from server name to failure message: first the parsing of names alone,
 * then whole sessions against loopback ports and a ScriptedProxy that plays fixed SOCKS5 or HTTP
 * exchanges. In the TcpSession fixture, set() fills the base options, run() builds a session on
 * them and pumps the dispatcher until Owner sees the close, and RecordingAlert holds the text the
 * user would read. A finished session has to leave mgr, and owner.closed has to be false again,
 * before the next run(). Proxy tests then compare the bytes the proxy received.
 */
#include "libs/cmisc/CModuleTcpConnect.h"

#include "lib1/io/Endpoint.h"
#include "lib1/os/AppInfo.h"
#include "lib1/io/FdSelectManager.h"
#include "lib1/io/IpInfo.h"
#include "lib1/plat/ConfigParameter.h"
#include "libs/rfb/ConnClose.h"
#include "libs/vwr/CConn.h"
#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"
#include "libs/vwr/CSession.h"
#include "libs/vwr/CSessionCallback.h"

#include "tests/lib2/mui/FakeBackend.h"
#include "tests/support/ScriptedProxy.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using zortest::ScriptedProxy;
using zortest::bytes;

TEST(TcpServerName, EndpointRule) {
  // A number after one colon is a display up to 99, added to 5900, and a port from 100 on: host:99
  // gives 5999, host:100 gives 100. Two colons give the port as it stands, which is why an
  // unbracketed fe80::1 reads as host fe80, port 1. An empty host means localhost.
  struct Case {
    const char* name;
    bool accepted;
    const char* host;
    int port;
  } cases[] = {
    {"host", true, "host", 5900},
    {"host:1", true, "host", 5901},
    {"host:99", true, "host", 5999},
    {"host:100", true, "host", 100},
    {"host::5901", true, "host", 5901},
    {"host:", true, "host", 5900},
    {"host:+5", true, "host", 5905},
    {":1", true, "localhost", 5901},
    {"", true, "localhost", 5900},
    {"[::1]:2", true, "::1", 5902},
    {"[fe80::1]", true, "fe80::1", 5900},
    {"fe80::1", true, "fe80", 1},
    {"a b", true, "a b", 5900},
    {"user@host", false, nullptr, 0},
    {"[mdns:name/_rfb._tcp/local.]", false, nullptr, 0},
  };
  for (const Case& c : cases) {
    plat::String host;
    int port = 0;
    EXPECT_EQ(c.accepted, cmisc::CModuleTcpConnect::checkServerName(c.name, host, port)) << c.name;
    if (!c.accepted) continue;
    EXPECT_STREQ(c.host, host.get()) << c.name;
    EXPECT_EQ(c.port, port) << c.name;
  }

  // These are malformed rather than foreign, so the call throws where user@host merely gives
  // false. Port 0 and anything above 65535 are outside the range.
  struct Bad {
    const char* name;
    const char* text;
  } bad[] = {
    {"2001:db8::1", "Invalid endpoint: port not correctly specified"},
    {"host:65536", "Invalid endpoint: port not correctly specified"},
    {"host::0", "Invalid endpoint: port not correctly specified"},
    {"host:abc", "Invalid endpoint: port not correctly specified"},
    {"[::1", "Invalid endpoint: unmatched \"[\" in host"},
    {"[]", "Invalid endpoint: empty host section"},
    {"[::1]x", "Invalid endpoint"},
  };
  for (const Bad& b : bad) {
    plat::String host;
    int port = 0;
    try {
      cmisc::CModuleTcpConnect::checkServerName(b.name, host, port);
      ADD_FAILURE() << b.name << " accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ(b.text, e.str()) << b.name;
      EXPECT_STREQ("EndpointInvalid", e.typeName()) << b.name;
    }
  }
}

namespace {

  struct Owner : vwr::CSessionCallback {
    void closeRequested(vwr::CSession*) override { closed = true; }
    void sessionEnded(vwr::CSession*) override {}
    bool closed = false;
  };

  struct RecordingAlert : vwr::CloseAlert {
    // The reason is copied first, then alertDone() answers at once as if the user had dismissed
    // the message, which lets the close go on to closeRequested(). The session pointer must be set
    // before the session starts.
    void alert(Callback* cb) override {
      text = session->conn->closeReason().message;
      reason = session->conn->closeReason().reason;
      cb->alertDone();
    }
    vwr::CSession* session = nullptr;
    std::string text;
    int reason = -1;
  };

  // One session whose only feature is the TCP connector, over the dialog
  // model without a toolkit.
  struct TcpSession : public ::testing::Test {
    TcpSession() : base(nullptr) {
      os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
      new cmisc::CFeatureTcpConnect(&mgr);
      mgr.enableAll(true);
      mgr.registerParameters(base);
    }
    // Detaches the session while mgr and alert still exist. Members are destroyed in reverse
    // order, so session goes first and the objects it was given, declared above it, outlive it.
    ~TcpSession() override {
      if (session) {
        session->closeAlert = &session->defaultCloseAlert;
        mgr.addSession(session.get(), false);
      }
    }
    void set(const char* name, const char* value) { base.set(name, value, 50); }
    // Connects to name and waits for the close.
    void run(const char* name) {
      // Replacing the pointer destroys the previous session, so callers must have taken it out of
      // mgr before.
      session.reset(new vwr::CSession(&owner, nullptr, &base));
      mgr.addSession(session.get(), true);
      alert.session = session.get();
      session->closeAlert = &alert;
      session->options.host = plat::String(name);
      session->connectedOnce = reconnecting;
      session->start(nullptr, false);
      // A timeout here ends only run(), not the calling test, which goes on to its own checks.
      ASSERT_TRUE(pumpUntil([&] { return owner.closed; }));
    }
    // Connects to name again, through the proxy of that type with the
    // stored user "user" and password "pw".
    void runThrough(const ScriptedProxy& proxy, const char* type, const char* name) {
      set("ProxyType", type);
      set("ProxyServer", proxy.endpoint().c_str());
      set("ProxyUserName", "user");
      base.setProxyPassword("pw");
      owner.closed = false;
      if (session) mgr.addSession(session.get(), false);
      run(name);
    }
    bool pumpUntil(const std::function<bool()>& done) {
      // The session's events are handled in this thread, so it makes progress only while this loop
      // waits on the dispatcher.
      return zortest::waitUntil(done, [this] { dispatcher.wait(20); });
    }

    fake::Backend backend;
    io::FdSelectManager dispatcher;
    vwr::CFeatureMgr mgr;
    vwr::CConnOptions base;
    Owner owner;
    RecordingAlert alert;
    std::unique_ptr<vwr::CSession> session;
    // Start as an automatic reconnection would.
    bool reconnecting = false;
  };

  // A loopback port that refuses: bound, never listening, so no other
  // program can take it while the test runs.
  struct RefusingPort {
    // Port 0 lets the system choose a free port, which is then read back from the socket. fd must
    // stay declared before port, since members are initialised in that order.
    RefusingPort()
      : fd(io::IpInfo::parseNumeric("127.0.0.1", 0).bindSocket(SOCK_STREAM)),
        port(io::IpInfo(fd, true).port()) {}
    ~RefusingPort() { close(fd); }
    int fd;
    int port;
  };

  const std::string rejectedText =
      "The proxy rejected the username and password you supplied. Check that they are correct "
      "and then try again.";

  // The empty body ends the reply at once and leaves the connection usable, so a second request
  // with credentials can follow on it.
  const std::string challenge =
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Basic realm=\"zor\"\r\nContent-Length: 0\r\n\r\n";

}

TEST_F(TcpSession, RefusedPortAndBadNamesReachTheUser) {
  RefusingPort refusing;
  std::string name = "127.0.0.1::" + std::to_string(refusing.port);
  run(name.c_str());
  EXPECT_EQ("The connection was refused by the host computer", alert.text);

  owner.closed = false;
  mgr.addSession(session.get(), false);
  run("2001:db8::1");
  EXPECT_EQ("Invalid endpoint: port not correctly specified", alert.text);
}

TEST_F(TcpSession, RejectedCredentialsAreNotRetried) {
  struct Case {
    const char* type;
    // In the SOCKS script the reply {5, 2} picks the username and password method, the next 9
    // bytes are 1, 4, "user", 2, "pw" (1+1+4+1+2), and {1, 1} refuses them, as the status is not
    // 0. The HTTP script challenges both requests, and the second challenge is the refusal.
    ScriptedProxy::Script script;
    std::string credentials;
  } cases[] = {
    {"socks",
     {ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})), ScriptedProxy::read(9),
      ScriptedProxy::send(bytes({1, 1})), ScriptedProxy::readToEnd()},
     bytes({1, 4}) + "user" + bytes({2}) + "pw"},
    {"httpconnect",
     {ScriptedProxy::readHeader(), ScriptedProxy::send(challenge), ScriptedProxy::readHeader(),
      ScriptedProxy::send(challenge), ScriptedProxy::readToEnd()},
     "Proxy-Authorization: Basic dXNlcjpwdw=="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ScriptedProxy proxy({c.script});
    runThrough(proxy, c.type, "server.example:1");
    EXPECT_EQ(0u, alert.text.find("Unable to connect via ")) << alert.text;
    EXPECT_NE(std::string::npos, alert.text.find(": " + rejectedText.substr(0, 100)))
        << alert.text;
    EXPECT_EQ(0, alert.reason & 2);
    // The script ends when the client hangs up, so the received bytes are complete from here on.
    ASSERT_TRUE(proxy.waitScripts(1));
    // The stored password went out; nothing asked for one.
    EXPECT_NE(std::string::npos, proxy.received(0).find(c.credentials));
  }
}

// A server name the proxy would take for another host is refused before
// anything goes out to it, and the user is told why: one longer than a
// SOCKS5 request holds, or one holding a blank.
TEST_F(TcpSession, ANameTheProxyCannotBeGivenIsRefusedWithItsReason) {
  // 308 characters, more than the 255 that the one-byte length of a SOCKS5 host name can express.
  const std::string longName = std::string(300, 'n') + ".example";
  struct Case {
    const char* type;
    std::string name;
    std::string told;
  } cases[] = {
    {"socks", longName, "host name longer than the 255 bytes a SOCKS5 proxy takes"},
    {"socks", "a b", "host name not usable through a proxy"},
    {"httpconnect", "a b", "host name not usable through a proxy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.name.substr(0, 20));
    // The script only reads until the client closes: it finishes even though nothing is sent, and
    // the empty text shows that a connection was opened but no request was made.
    ScriptedProxy proxy({{ScriptedProxy::readToEnd()}});
    runThrough(proxy, c.type, (c.name + ":1").c_str());
    EXPECT_EQ("Unable to connect via " + proxy.endpoint() + ": Invalid endpoint: " + c.told, alert.text);
    ASSERT_TRUE(proxy.waitScripts(1));
    EXPECT_EQ("", proxy.received(0));
  }
}

// Credentials inside the proxy's address reach the proxy whole, and the
// same once they were moved into the proxy's own settings, as a saved
// file or the options window keeps them.
TEST_F(TcpSession, CredentialsMovedOutOfTheAddressReachTheProxyAsBefore) {
  struct Case {
    const char* type;
    // The credentials take 10 bytes, 1+1+3+1+4 for "ann" and "p@ss", and {1, 0} accepts them. The
    // password contains an @, so the address must be split at the last one.
    ScriptedProxy::Script script;
    std::string credentials;
  } cases[] = {
    {"socks",
     {ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})), ScriptedProxy::read(10),
      ScriptedProxy::send(bytes({1, 0})), ScriptedProxy::close()},
     bytes({1, 3}) + "ann" + bytes({4}) + "p@ss"},
    {"httpconnect",
     {ScriptedProxy::readHeader(), ScriptedProxy::send(challenge), ScriptedProxy::readHeader(),
      ScriptedProxy::send("HTTP/1.1 200 OK\r\n\r\n"), ScriptedProxy::close()},
     "Proxy-Authorization: Basic YW5uOnBAc3M="},
  };
  for (const Case& c : cases) {
    // Both rounds start with bob and other in the proxy's settings. Left in the address, the
    // credentials must win over them; moved, they must replace them and leave the bare endpoint in
    // ProxyServer.
    for (bool moved : {false, true}) {
      SCOPED_TRACE(std::string(c.type) + (moved ? ", moved" : ", in the address"));
      ScriptedProxy proxy({c.script});
      set("ProxyType", c.type);
      set("ProxyServer", ("ann:p@ss@" + proxy.endpoint()).c_str());
      set("ProxyUserName", "bob");
      base.setProxyPassword("other");
      if (moved) {
        cmisc::moveProxyCredentials(base);
        EXPECT_EQ(proxy.endpoint(), base.getStringParameter("ProxyServer")->getValueText());
        EXPECT_STREQ("ann", base.getStringParameter("ProxyUserName")->getValueText());
      }
      owner.closed = false;
      if (session) mgr.addSession(session.get(), false);
      run("server.example:1");
      ASSERT_TRUE(proxy.waitScripts(1));
      EXPECT_NE(std::string::npos, proxy.received(0).find(c.credentials));
    }
  }
}

// An address that carries its scheme, as the command line and the options
// window give it, reaches the proxy it names whatever ProxyType says.
TEST_F(TcpSession, AnAddressWithItsSchemeNamesItsProxyWhateverTheType) {
  struct Case {
    const char* type;
    const char* scheme;
    ScriptedProxy::Script script;
    // The SOCKS greeting is version 5, two methods, then 2 and 0. The HTTP one names port 5901
    // because server.example:1 is display 1. The proxy closes right after, so only these opening
    // bytes count.
    std::string greeting;
  } cases[] = {
    {"httpconnect", "socks5://", {ScriptedProxy::read(4), ScriptedProxy::close()}, bytes({5, 2, 2, 0})},
    {"socks", "http://", {ScriptedProxy::readHeader(), ScriptedProxy::close()}, "CONNECT server.example:5901 "},
    {"", "socks://", {ScriptedProxy::read(4), ScriptedProxy::close()}, bytes({5, 2, 2, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.scheme);
    ScriptedProxy proxy({c.script});
    set("ProxyType", c.type);
    set("ProxyServer", (c.scheme + proxy.endpoint()).c_str());
    owner.closed = false;
    if (session) mgr.addSession(session.get(), false);
    run("server.example:1");
    ASSERT_TRUE(proxy.waitScripts(1));
    EXPECT_EQ(0u, proxy.received(0).find(c.greeting)) << proxy.received(0);
  }
}

TEST_F(TcpSession, MissingPasswordOrProxyTypeFailsTheAttempt) {
  ScriptedProxy proxy({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})),
                        ScriptedProxy::readToEnd()}});
  set("ProxyType", "socks");
  set("ProxyServer", proxy.endpoint().c_str());
  // No user or password is set, and a reconnection does not open the window for them, so the
  // proxy's demand ends the attempt and bars further ones.
  reconnecting = true;
  run("server.example");
  reconnecting = false;
  EXPECT_EQ(0u, alert.text.find("Unable to connect via ")) << alert.text;
  EXPECT_NE(std::string::npos, alert.text.find(": Proxy authentication has changed."))
      << alert.text;
  EXPECT_FALSE(session->reconnectAllowed);

  // With no scheme in the address and no type, nothing tells which protocol the proxy speaks, so
  // the attempt fails.
  owner.closed = false;
  mgr.addSession(session.get(), false);
  set("ProxyType", "");
  run("server.example");
  EXPECT_EQ(0u, alert.text.find("Unknown proxy type")) << alert.text;
}

TEST_F(TcpSession, ListEntriesOnlyForTcpNames) {
  session.reset(new vwr::CSession(&owner, nullptr, &base));
  mgr.addSession(session.get(), true);
  auto* module = static_cast<cmisc::CModuleTcpConnect*>(session->modules.at(0));
  // The second argument picks the entry's class, and the caller owns what comes back. A name that
  // checkServerName() would refuse, by false or by throwing, gives null here.
  std::unique_ptr<vwr::ServerListEntry> plain(module->serverListEntry("pc:1", false));
  auto* entry = dynamic_cast<cmisc::TcpConnectEntry*>(plain.get());
  ASSERT_NE(nullptr, entry);
  EXPECT_STREQ("pc:1", entry->displayName());
  EXPECT_STREQ("tcpConnect", entry->iconName());
  std::unique_ptr<vwr::ServerListEntry> typed(module->serverListEntry("pc:1", true));
  auto* over = dynamic_cast<cmisc::TcpConnectOverrideEntry*>(typed.get());
  ASSERT_NE(nullptr, over);
  EXPECT_STREQ("pc:1", over->serverName());
  EXPECT_EQ(nullptr, module->serverListEntry("user@pc", true));
  EXPECT_EQ(nullptr, module->serverListEntry("[::1", false));
}

TEST_F(TcpSession, AProxyWantingCredentialsGetsThemFromItsWindow) {
  // The credentials typed below make 12 bytes: 1+1+3+1+6 for "ann" and "secret".
  ScriptedProxy proxy({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})),
                        ScriptedProxy::read(12), ScriptedProxy::readToEnd()}});
  set("ProxyType", "socks");
  set("ProxyServer", proxy.endpoint().c_str());
  // The session is started by hand, as run() would wait for a close that does not come while the
  // window is unanswered.
  session.reset(new vwr::CSession(&owner, nullptr, &base));
  mgr.addSession(session.get(), true);
  alert.session = session.get();
  session->closeAlert = &alert;
  session->options.host = plat::String("server.example");
  session->start(nullptr, false);
  auto* module = dynamic_cast<cmisc::CModuleTcpConnect*>(session->modules.at(0));
  ASSERT_TRUE(pumpUntil([&] { return module->getWindow() != nullptr; }));
  mui::MuDialog* dialog = module->getWindow()->getDialog();
  EXPECT_EQ(static_cast<fake::Dialog*>(dialog)->title, "Zor Viewer - Proxy Authentication");
  EXPECT_TRUE(dialog->isShown());
  EXPECT_TRUE(fake::peer(dialog->findChild("main.uedit"))->focused);
  static_cast<fake::Edit*>(dialog->findChild("main.uedit"))->text = "ann";
  static_cast<fake::Edit*>(dialog->findChild("main.pedit"))->text = "secret";
  mui::MuElement* ok = dialog->findChild("main.buttons.ok");
  ok->notify(ok, mui::MuElement::Activated);
  ASSERT_TRUE(pumpUntil([&] { return module->getWindow() == nullptr; }));
  // Kept in the session's options at priority 50, the password obfuscated.
  EXPECT_STREQ(session->options.getStringParameter("ProxyUserName")->getValueText(), "ann");
  EXPECT_STREQ(session->options.getProxyPassword().get(), "secret");
  session->closeAlert = &session->defaultCloseAlert;
  mgr.addSession(session.get(), false);
  // Destroying the session closes its connection, which is what ends the script's readToEnd(); the
  // wait for the script therefore has to come after it.
  session.reset();
  ASSERT_TRUE(proxy.waitScripts(1));
  EXPECT_NE(std::string::npos, proxy.received(0).find(bytes({1, 3}) + "ann" + bytes({6}) + "secret"));
}
