/*
 * Runs the SOCKS5 connector against a scripted proxy and compares the exact bytes the proxy
 * received. A run starts the connector, turns the dispatcher until the single report arrives, and
 * then waits for the script to end before looking at those bytes. Most scripts end by reading
 * until the connection closes, so an open tunnel must be shut down first. In the receiver, kind -2
 * means no failure was reported and -1 a failure that is no ProxyError.
 */
#include "lib1/io/Socks5Connector.h"

#include "tests/lib1/io/Loopback.h"
#include "tests/lib1/io/ProxyHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedProxy.h"

#include <gtest/gtest.h>

#include <string>

using zortest::ScriptedProxy;
using zortest::bytes;

namespace {

  // Version 5, one method offered, and that is 0, no authentication.
  const std::string greetingNone = bytes({5, 1, 0});
  // Version 5 and two methods, user and password (2) ahead of no authentication (0).
  const std::string greetingUserPass = bytes({5, 2, 2, 0});
  // "server.example" port 5900
  const std::string requestByName =
    bytes({5, 1, 0, 3, 14}) + "server.example" + bytes({0x17, 0x0c});
  // Success: version 5, code 0, a reserved byte, address type 1 (IPv4), then four address and two
  // port bytes, all zero.
  const std::string replyOk = bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0});

  typedef ProxyRun<io::Socks5Connector> Socks5Run;

}

TEST(Socks5Connector, GreetingFollowsWhatCanBeOffered) {
  TestPrompt prompt("u", "p", true);
  // Method 2 is offered if there is a prompt or if both user and password are set. A user with a
  // null password does not count, so the last case sends the short greeting.
  struct Case {
    bool withPrompt;
    const char* user;
    const char* password;
    std::string greeting;
  } cases[] = {
    {false, nullptr, nullptr, greetingNone},
    {true, nullptr, nullptr, greetingUserPass},
    {false, "u", "p", greetingUserPass},
    {false, "u", nullptr, greetingNone},
  };
  for (const Case& c : cases) {
    // The proxy then accepts no method at all.
    Socks5Run run({{ScriptedProxy::read(c.greeting.size()), ScriptedProxy::send(bytes({5, 0xff})),
              ScriptedProxy::readToEnd()}});
    run.start("server.example", c.withPrompt ? &prompt : nullptr, c.user, c.password);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(io::ProxyError::AuthenticationUnsupported, run.receiver.kind);
    ASSERT_TRUE(pumpUntilScripts(run.mgr, run.proxy, 1));
    // The script reads on to the end of the connection, so equality also shows that nothing
    // followed the greeting.
    EXPECT_EQ(c.greeting, run.proxy.received(0));
  }
}

TEST(Socks5Connector, PromptedCredentialsThenTunnel) {
  // The reply arrives whole, then byte by byte: the same result.
  for (bool bytewise : {false, true}) {
    // The "hello" comes right behind the ten reply bytes, possibly in the same read. The connector
    // must consume exactly the reply and leave the rest for the tunnel.
    std::string reply = replyOk + "hello";
    // The 11 bytes are the login: version 1, length 4, "user", length 4, "pass", so 1+1+4+1+4. The
    // answer {1, 0} accepts it.
    Socks5Run run({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})), ScriptedProxy::read(11),
              ScriptedProxy::send(bytes({1, 0})), ScriptedProxy::read(requestByName.size()),
              bytewise ? ScriptedProxy::sendBytewise(reply) : ScriptedProxy::send(reply),
              ScriptedProxy::readToEnd()}});
    // This prompt answers from inside getUserPasswd, so the connector gets the credentials before
    // its own call to the prompt has returned.
    TestPrompt prompt("user", "pass", true);
    zortest::LogCapture log("ProxyTcpConnector");
    run.start("server.example", &prompt);
    ASSERT_TRUE(run.finish());
    ASSERT_NE(nullptr, run.receiver.io) << run.receiver.message;
    EXPECT_EQ(1, prompt.asked);
    EXPECT_EQ(run.proxy.endpoint(), prompt.proxyName);

    io::Io* tunnel = run.receiver.io;
    // The tunnel names the target everywhere, not the proxy it is really connected to.
    EXPECT_STREQ("server.example::5900", tunnel->displayName());
    EXPECT_STREQ("server.example::5900", tunnel->peerEndpoint());
    EXPECT_STREQ("server.example", tunnel->peerAddress());
    // The proxy is on the loopback, the road behind it need not be.
    EXPECT_FALSE(tunnel->hasFlag("secureTransport"));
    EXPECT_EQ("hello", readTunnel(run.mgr, tunnel, 5));

    tunnel->outStream->writeBytes("ping", 4);
    tunnel->outStream->flush();
    tunnel->shutdown(true, false);
    // The receiver's destructor shuts down whatever it still holds, so the pointer is cleared once
    // the tunnel has been shut down here.
    run.receiver.io = nullptr;
    ASSERT_TRUE(pumpUntilScripts(run.mgr, run.proxy, 1));
    // The whole conversation in order; the tunnel data follows the request with no framing of its
    // own.
    EXPECT_EQ(greetingUserPass + bytes({1, 4}) + "user" + bytes({4}) + "pass" + requestByName + "ping",
              run.proxy.received(0));
    // The password must not turn up in the connector's log.
    EXPECT_EQ(0, log.count("pass"));
  }
}

TEST(Socks5Connector, TargetAddressFormsAndReplyCodes) {
  // Address type 1 and the four address bytes. The port goes high byte first: 0x17, 0x0c is 23 *
  // 256 + 12 = 5900.
  const std::string v4 = bytes({5, 1, 0, 1, 192, 0, 2, 1, 0x17, 0x0c});
  // Address type 4 with sixteen address bytes; the target gives the same request with or without
  // its brackets.
  const std::string v6 = bytes({5, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x17, 0x0c});
  // The longest name its one-byte length holds goes out whole.
  const std::string longest = std::string(243, 'n') + ".example.org";
  // 243 letters and the 12 characters of ".example.org" make 255, the most a single length byte
  // can express.
  const std::string byLongest = bytes({5, 1, 0, 3, 255}) + longest + bytes({0x17, 0x0c});
  // The failure replies with codes 8, 2, 5 and 7 stop after four bytes, so the connector has to
  // decide without waiting for an address. Codes 2 and 8 count as denied and 5 as failed, while 7,
  // a wrong version and a success reply carrying a name (address type 3) count as a broken
  // protocol.
  struct Case {
    const char* target;
    std::string request;
    std::string reply;
    int kind;  // -2: connected
  } cases[] = {
    {"192.0.2.1", v4, replyOk, -2},
    {"::1", v6, replyOk, -2},
    {"[::1]", v6, bytes({5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), -2},
    {longest.c_str(), byLongest, replyOk, -2},
    {"server.example", requestByName, bytes({5, 0, 0, 3, 1, 'x', 0, 0}), io::ProxyError::BadProtocol},
    {"server.example", requestByName, bytes({5, 8, 0, 1}), io::ProxyError::ConnectDenied},
    {"server.example", requestByName, bytes({5, 2, 0, 1}), io::ProxyError::ConnectDenied},
    {"server.example", requestByName, bytes({5, 5, 0, 1}), io::ProxyError::ConnectFailed},
    {"server.example", requestByName, bytes({5, 7, 0, 1}), io::ProxyError::BadProtocol},
    {"server.example", requestByName, bytes({4, 0, 0, 1}), io::ProxyError::BadProtocol},
  };
  for (const Case& c : cases) {
    // Without credentials the greeting is three bytes, and choosing method 0 leads straight to the
    // request with no login between.
    Socks5Run run({{ScriptedProxy::read(3), ScriptedProxy::send(bytes({5, 0})),
              ScriptedProxy::read(c.request.size()), ScriptedProxy::send(c.reply),
              ScriptedProxy::readToEnd()}});
    run.start(c.target, nullptr);
    ASSERT_TRUE(run.finish()) << c.target;
    EXPECT_EQ(c.kind, run.receiver.kind) << c.target << " " << run.receiver.message;
    // The script waits for the end of the connection, so without this shutdown a connected case
    // would never finish it.
    if (run.receiver.io) {
      run.receiver.io->shutdown(false, false);
      run.receiver.io = nullptr;
    }
    ASSERT_TRUE(pumpUntilScripts(run.mgr, run.proxy, 1));
    EXPECT_EQ(greetingNone + c.request, run.proxy.received(0)) << c.target;
  }
}

TEST(Socks5Connector, CredentialFailures) {
  // One byte more than the login's length fields can hold.
  const std::string long256(256, 'x');
  // Empty strings are not null, so they still make the connector offer method 2; whether they are
  // usable is checked only after the proxy has chosen it. In the first case the proxy picks method
  // 2 although it was never offered.
  struct Case {
    std::string greeting;
    const char* user;
    const char* password;
    int kind;
    const char* message;
  } cases[] = {
    {greetingNone, nullptr, nullptr, io::ProxyError::AuthenticationRequired,
     "UserPass authentication selected by proxy but no password supplied"},
    {greetingUserPass, "", "secret", io::ProxyError::AuthenticationFailed, "Username not provided"},
    {greetingUserPass, "user", "", io::ProxyError::AuthenticationFailed, "Password not provided"},
    {greetingUserPass, long256.c_str(), "secret", io::ProxyError::AuthenticationFailed,
     "Username longer than 255 bytes"},
    {greetingUserPass, "user", long256.c_str(), io::ProxyError::AuthenticationFailed,
     "Password longer than 255 bytes"},
  };
  for (const Case& c : cases) {
    Socks5Run run({{ScriptedProxy::read(c.greeting.size()), ScriptedProxy::send(bytes({5, 2})),
              ScriptedProxy::readToEnd()}});
    run.start("server.example", nullptr, c.user, c.password);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(c.kind, run.receiver.kind);
    // The reported message has more text around the reason, so only a part is looked for.
    EXPECT_NE(std::string::npos, run.receiver.message.find(c.message)) << run.receiver.message;
    ASSERT_TRUE(pumpUntilScripts(run.mgr, run.proxy, 1));
    EXPECT_EQ(c.greeting, run.proxy.received(0));  // no credentials went out
  }

  // A refused user and password.
  Socks5Run refused({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})), ScriptedProxy::read(6),
                ScriptedProxy::send(bytes({1, 1})), ScriptedProxy::readToEnd()}});
  // The six bytes read are version 1, length 1, "u", length 2, "pw"; the nonzero status in {1, 1}
  // refuses them.
  refused.start("server.example", nullptr, "u", "pw");
  ASSERT_TRUE(refused.finish());
  EXPECT_EQ(io::ProxyError::AuthenticationFailed, refused.receiver.kind);
}

TEST(Socks5Connector, WhileThePromptIsOpen) {
  // The proxy talks before the user answered.
  {
    // After choosing the method the proxy has to wait for the login. The extra "x" therefore
    // arrives while the connector has nothing to expect, and it ends the attempt.
    Socks5Run run({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2}) + "x"), ScriptedProxy::readToEnd()}});
    // With false the prompt only keeps the callback, which leaves the connector waiting for an
    // answer.
    TestPrompt prompt("u", "p", false);
    run.start("server.example", &prompt);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(io::ProxyError::Unknown, run.receiver.kind);
    EXPECT_NE(std::string::npos, run.receiver.message.find("unexpected data"));
  }
  // Cancelling while the prompt is open: no report, ever.
  {
    Socks5Run run({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})), ScriptedProxy::readToEnd()}});
    TestPrompt prompt("u", "p", false);
    run.start("server.example", &prompt);
    ASSERT_TRUE(run.promptOpened(prompt));
    ASSERT_EQ(1, prompt.asked);
    run.connector->cancel();
    // A few more rounds give a wrongly surviving report the chance to show up.
    for (int i = 0; i < 5; i++) run.mgr.wait(5);
    EXPECT_EQ(0, run.receiver.calls);
    // The script can only end if cancelling closed the connection to the proxy.
    ASSERT_TRUE(pumpUntilScripts(run.mgr, run.proxy, 1));
  }
  // An answer that comes later carries on.
  {
    // The login is five bytes here: version 1, length 1, "u", length 1, "p".
    Socks5Run run({{ScriptedProxy::read(4), ScriptedProxy::send(bytes({5, 2})), ScriptedProxy::read(5),
              ScriptedProxy::send(bytes({1, 0})), ScriptedProxy::read(requestByName.size()),
              ScriptedProxy::send(replyOk), ScriptedProxy::readToEnd()}});
    TestPrompt prompt("u", "p", false);
    run.start("server.example", &prompt);
    // The callback is now called from outside getUserPasswd, so the connector has to resume from
    // its waiting state.
    ASSERT_TRUE(run.answerLater(prompt));
    EXPECT_NE(nullptr, run.receiver.io) << run.receiver.message;
  }
}

TEST(Socks5Connector, LostProxyAndUnsafeNames) {
  {
    // The proxy takes the greeting and hangs up, while the connector waits for the method choice.
    Socks5Run run({{ScriptedProxy::read(3), ScriptedProxy::close()}});
    zortest::LogCapture log("ProxyTcpConnector");
    run.start("server.example", nullptr);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(io::ProxyError::Unknown, run.receiver.kind);
    // The exception that ended the connection is kept as the cause inside the ProxyError.
    EXPECT_TRUE(run.receiver.hadCause);
    EXPECT_EQ("Unable to connect via " + run.proxy.endpoint() + ": disconnected by proxy",
              run.receiver.userText);
    EXPECT_EQ(1, log.count("[ProxyError] Proxy error via " + run.proxy.endpoint()));
  }
  {
    // Put together by hand, because ProxyRun brings a live proxy and this case needs a port that
    // refuses.
    io::FdSelectManager mgr(true);
    std::string proxyName = "127.0.0.1:" + std::to_string(refusedPort());
    io::Socks5Connector connector("server.example", 5900, proxyName.c_str(), nullptr, nullptr);
    ProxyReceiver receiver;
    connector.startConnect(&receiver);
    ASSERT_TRUE(runUntilReported(mgr, receiver));
    // Not reaching the proxy at all is BadConnection; losing it after the greeting, as above, is
    // Unknown.
    EXPECT_EQ(io::ProxyError::BadConnection, receiver.kind);
    EXPECT_TRUE(receiver.hadCause);
    EXPECT_EQ("Proxy error via " + proxyName + ": BadConnection (0)", receiver.message);
  }
  // Names the proxy would take for another host are refused before
  // anything goes out, the credentials above all, and the user is told
  // why: one it would read differently, or one its one-byte length would
  // cut (to a name of its own).
  const std::string unusable = "Invalid endpoint: host name not usable through a proxy";
  const std::string tooLong = "Invalid endpoint: host name longer than the 255 bytes a SOCKS5 proxy takes";
  // 244 + 12 = 256 characters, one too many. In one byte that length would become 0, and the 70000
  // of the last case would become 112.
  const std::string cut = std::string(244, 'n') + ".example.org";
  struct Case {
    std::string target;
    const std::string& told;
  } cases[] = {
    {"a b.example", unusable}, {"a,b", unusable}, {"a/b", unusable}, {"a\r\nb", unusable},
    {"ann@server.example", unusable}, {"server.example?x", unusable}, {"server.example#x", unusable},
    {cut, tooLong}, {std::string(70000, 'n'), tooLong},
  };
  for (const Case& c : cases) {
    // The trace shows at most 40 characters, as one of the names is 70000 long.
    SCOPED_TRACE(c.target.substr(0, 40) + " (" + std::to_string(c.target.size()) + " bytes)");
    Socks5Run run({{ScriptedProxy::readToEnd()}});
    run.start(c.target.c_str(), nullptr, "ann", "secret");
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(io::ProxyError::Unknown, run.receiver.kind);
    EXPECT_EQ("Unable to connect via " + run.proxy.endpoint() + ": " + c.told, run.receiver.userText);
    ASSERT_TRUE(pumpUntilScripts(run.mgr, run.proxy, 1));
    // The proxy did get a connection, but not one byte on it: the name is refused before even the
    // greeting.
    EXPECT_EQ(1u, run.proxy.accepted());
    EXPECT_EQ("", run.proxy.received(0));
  }
  // A proxy endpoint without a port is thrown to the caller instead of being reported to the
  // receiver. The block covers construction and start, so either may throw.
  try {
    io::Socks5Connector noPort("server.example", 5900, "proxy.example", nullptr, nullptr);
    ProxyReceiver receiver;
    noPort.startConnect(&receiver);
    FAIL() << "no exception";
  } catch (plat::Exception& e) {
    EXPECT_STREQ("EndpointInvalid", e.typeName());
  }
}

TEST(Socks5Connector, TypeTexts) {
  // The text needs no connection; it repeats the proxy endpoint as given, whatever the argument.
  io::Socks5Connector c("server.example", 5900, "proxy.example:1080", nullptr, nullptr);
  EXPECT_STREQ("SOCKS5 proxy proxy.example:1080", c.connectionType(false));
  EXPECT_STREQ("SOCKS5 proxy proxy.example:1080", c.connectionType(true));
}
