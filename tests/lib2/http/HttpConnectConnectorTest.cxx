#include "lib2/http/HttpConnectConnector.h"

#include "lib2/http/UserAgent.h"
#include "lib1/os/AppInfo.h"
#include "lib1/plat/Base64.h"
#include "tests/lib1/io/ProxyHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedProxy.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using zortest::ScriptedProxy;

namespace {

  class HttpConnectConnectorTest : public ::testing::Test {
  protected:
    void SetUp() override { os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr); }
  };

  const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
  const std::string challenge =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n"
    "Content-Length: 3\r\n\r\nabc";

  std::string basic(const std::string& userColonPassword) {
    return "Proxy-Authorization: Basic " +
           std::string(plat::base64Encode(static_cast<int>(userColonPassword.size()),
                                          reinterpret_cast<const unsigned char*>(userColonPassword.data()),
                                          false).get()) + "\r\n";
  }

  // The request the connector must send, its date made "<date>".
  std::string expectedRequest(const std::string& hostPort, const std::string& authorization = "") {
    return "CONNECT " + hostPort + " HTTP/1.1\r\nHost: " + hostPort +
           "\r\nDate: <date>\r\nProxy-Connection: keep-alive\r\nUser-Agent: " +
           std::string(http::userAgent().get()) + "\r\nContent-Length: 0\r\n" + authorization + "\r\n";
  }

  // Each "Date: Mon, 14 Dec 2026 10:12:11 GMT" line becomes "Date: <date>".
  std::string withoutDates(std::string text) {
    const std::string shape = "Aaa, 00 Aaa 0000 00:00:00 GMT\r\n";
    for (size_t at = text.find("Date: "); at != std::string::npos; at = text.find("Date: ", at + 1)) {
      std::string value = text.substr(at + 6, shape.size());
      bool fits = value.size() == shape.size();
      for (size_t i = 0; fits && i < shape.size(); i++) {
        char s = shape[i], c = value[i];
        fits = s == '0' ? isdigit(static_cast<unsigned char>(c)) != 0
             : s == 'A' ? isupper(static_cast<unsigned char>(c)) != 0
             : s == 'a' ? islower(static_cast<unsigned char>(c)) != 0
                        : c == s;
      }
      if (fits) text.replace(at + 6, shape.size() - 2, "<date>");
    }
    return text;
  }

  typedef ProxyRun<http::HttpConnectConnector> HttpRun;

}

TEST_F(HttpConnectConnectorTest, RequestTextAndBodyBeforeTheTunnel) {
  for (bool bytewise : {false, true}) {
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n12345tunnel";
    HttpRun run({{ScriptedProxy::readHeader(),
                  bytewise ? ScriptedProxy::sendBytewise(answer) : ScriptedProxy::send(answer),
                  ScriptedProxy::readToEnd()}});
    run.start("server.example", nullptr);
    ASSERT_TRUE(run.finish());
    ASSERT_NE(nullptr, run.receiver.io) << run.receiver.message;
    EXPECT_STREQ("server.example::5900", run.receiver.io->displayName());
    EXPECT_FALSE(run.receiver.io->hasFlag("secureTransport"));
    EXPECT_EQ("tunnel", readTunnel(run.mgr, run.receiver.io, 6));
    ASSERT_TRUE(run.scriptsDone(1));
    EXPECT_EQ(expectedRequest("server.example:5900"), withoutDates(run.proxy.received(0)));
  }
}

TEST_F(HttpConnectConnectorTest, Ipv6TargetsAreBracketedAndUnsafeHostsRefused) {
  HttpRun run({{ScriptedProxy::readHeader(), ScriptedProxy::send(ok), ScriptedProxy::readToEnd()}});
  run.start("[2001:db8::7]", nullptr);
  ASSERT_TRUE(run.finish());
  EXPECT_NE(nullptr, run.receiver.io) << run.receiver.message;
  EXPECT_STREQ("[2001:db8::7]::5900", run.receiver.io->displayName());
  ASSERT_TRUE(run.scriptsDone(1));
  EXPECT_EQ(expectedRequest("[2001:db8::7]:5900"), withoutDates(run.proxy.received(0)));

  // A proxy reading the target as a URI would take what stands before
  // '@' for a user and what follows '?' or '#' for no part of the host,
  // and go to another; the user is told why.
  for (const char* target : {"evil\r\nX-Injected: 1", "a b", "a,b", "a/b", "evil.example@server.example",
                             "server.example?x", "server.example#x", "a]b"}) {
    SCOPED_TRACE(target);
    HttpRun bad({{ScriptedProxy::readToEnd()}});
    bad.start(target, nullptr);
    ASSERT_TRUE(bad.finish());
    EXPECT_EQ(io::ProxyError::Unknown, bad.receiver.kind);
    EXPECT_EQ("Unable to connect via " + bad.proxy.endpoint() + ": Invalid endpoint: host name not usable through a proxy",
              bad.receiver.userText);
    ASSERT_TRUE(bad.scriptsDone(1));
    EXPECT_EQ("", bad.proxy.received(0));
  }

  // A long name goes out whole, where no length cuts it.
  const std::string longName = std::string(300, 'n') + ".example";
  HttpRun longer({{ScriptedProxy::readHeader(), ScriptedProxy::send(ok), ScriptedProxy::readToEnd()}});
  longer.start(longName.c_str(), nullptr);
  ASSERT_TRUE(longer.finish());
  EXPECT_NE(nullptr, longer.receiver.io) << longer.receiver.message;
  ASSERT_TRUE(longer.scriptsDone(1));
  EXPECT_EQ(expectedRequest(longName + ":5900"), withoutDates(longer.proxy.received(0)));
}

TEST_F(HttpConnectConnectorTest, ContentLengthLimits) {
  struct Case {
    const char* value;
    bool good;
  } cases[] = {{" 1000000 ", true}, {"1000001", false}, {"abc", false}, {"-1", false}, {"", false}};
  for (const Case& c : cases) {
    std::string answer = std::string("HTTP/1.1 200 OK\r\nContent-Length:") + c.value + "\r\n\r\n";
    std::string body = c.good ? std::string(1000000, 'b') : "";
    HttpRun run({{ScriptedProxy::readHeader(), ScriptedProxy::send(answer + body + "t"),
                  ScriptedProxy::readToEnd()}});
    run.start("server.example", nullptr);
    ASSERT_TRUE(run.finish());
    if (c.good) {
      ASSERT_NE(nullptr, run.receiver.io) << run.receiver.message;
      EXPECT_EQ("t", readTunnel(run.mgr, run.receiver.io, 1));
    } else {
      EXPECT_EQ(io::ProxyError::Unknown, run.receiver.kind);
      EXPECT_NE(std::string::npos,
                run.receiver.message.find(std::string("Bad Content-Length header (") + c.value + ")"))
        << run.receiver.message;
    }
  }
}

TEST_F(HttpConnectConnectorTest, ChallengeAnsweredWithStoredCredentials) {
  HttpRun run({{ScriptedProxy::readHeader(), ScriptedProxy::send(challenge), ScriptedProxy::readHeader(),
                ScriptedProxy::send(ok), ScriptedProxy::readToEnd()}});
  zortest::LogCapture log("ProxyTcpConnector");
  run.start("server.example", nullptr, "user", "secret");
  ASSERT_TRUE(run.finish());
  EXPECT_NE(nullptr, run.receiver.io) << run.receiver.message;
  ASSERT_TRUE(run.scriptsDone(1));
  EXPECT_EQ(expectedRequest("server.example:5900") +
              expectedRequest("server.example:5900", basic("user:secret")),
            withoutDates(run.proxy.received(0)));
  EXPECT_EQ(0, log.count("secret"));

  // A second challenge: the credentials were wrong.
  HttpRun refused({{ScriptedProxy::readHeader(), ScriptedProxy::send(challenge), ScriptedProxy::readHeader(),
                    ScriptedProxy::send(challenge), ScriptedProxy::readToEnd()}});
  refused.start("server.example", nullptr, "user", "secret");
  ASSERT_TRUE(refused.finish());
  EXPECT_EQ(io::ProxyError::AuthenticationFailed, refused.receiver.kind);
}

TEST_F(HttpConnectConnectorTest, StoredCredentialsFirstThenThePromptOnce) {
  HttpRun run({{ScriptedProxy::readHeader(), ScriptedProxy::send(challenge), ScriptedProxy::readHeader(),
                ScriptedProxy::send(challenge), ScriptedProxy::readHeader(), ScriptedProxy::send(challenge),
                ScriptedProxy::readHeader(), ScriptedProxy::send(challenge), ScriptedProxy::readToEnd()}});
  TestPrompt prompt("asked", "pw", true);
  run.start("server.example", &prompt, "stored", "old");
  ASSERT_TRUE(run.finish());
  EXPECT_EQ(io::ProxyError::AuthenticationFailed, run.receiver.kind);
  EXPECT_EQ(1, prompt.asked);
  ASSERT_TRUE(run.scriptsDone(1));
  EXPECT_EQ(expectedRequest("server.example:5900") +
              expectedRequest("server.example:5900", basic("stored:old")) +
              expectedRequest("server.example:5900", basic("asked:pw")),
            withoutDates(run.proxy.received(0)));
}

TEST_F(HttpConnectConnectorTest, ChallengeWithCloseReconnects) {
  std::string closing =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=x\r\n"
    "Connection: keep-alive, Close\r\n\r\n";
  HttpRun run({{ScriptedProxy::readHeader(), ScriptedProxy::send(closing), ScriptedProxy::close()},
               {ScriptedProxy::readHeader(), ScriptedProxy::send(ok), ScriptedProxy::readToEnd()}});
  TestPrompt prompt("u", "p", false);
  run.start("server.example", &prompt);
  ASSERT_TRUE(run.answerLater(prompt));
  EXPECT_NE(nullptr, run.receiver.io) << run.receiver.message;
  ASSERT_TRUE(run.scriptsDone(2));
  EXPECT_EQ(expectedRequest("server.example:5900"), withoutDates(run.proxy.received(0)));
  EXPECT_EQ(expectedRequest("server.example:5900", basic("u:p")), withoutDates(run.proxy.received(1)));
}

TEST_F(HttpConnectConnectorTest, StatusAnswersAndTheirKinds) {
  struct Case {
    std::string answer;
    bool withCredentials;
    int kind;
    const char* inMessage;
  } cases[] = {
    {"HTTP/1.1 407 x\r\nProxy-Authenticate: NTLM\r\n\r\n", true, io::ProxyError::AuthenticationUnsupported,
     "(3) [Proxy-Authenticate: NTLM]"},
    {"HTTP/1.1 407 x\r\n\r\n", true, io::ProxyError::BadProtocol, "BadProtocol (2)"},
    {"HTTP/1.1 407 x\r\nProxy-Authenticate: Basic\r\n\r\n", false,
     io::ProxyError::AuthenticationRequired, "AuthenticationRequired (4)"},
    {"HTTP/1.1 403 Forbidden\r\n\r\n", false, io::ProxyError::ConnectDenied, "HTTP status 403 (Forbidden) (7)"},
    {"HTTP/1.1 502 Bad Gateway\r\n\r\n", false, io::ProxyError::ConnectFailed,
     "HTTP status 502 (Bad Gateway) (6)"},
    {"HTTP/1.1 405 x\r\n\r\n", false, io::ProxyError::BadProtocol, "HTTP status 405"},
    {"HTTP/1.1 100 Continue\r\n\r\n", false, io::ProxyError::Unknown, "HTTP status 100"},
    {"HTTP/1.1 302 Found\r\n\r\n", false, io::ProxyError::Unknown, "HTTP status 302"},
    {"HTTP/1.1 99 x\r\n\r\n", false, io::ProxyError::BadProtocol, "HTTP status 400"},
    {"HTTP/1.1 1000 x\r\n\r\n", false, io::ProxyError::BadProtocol, "HTTP status 400"},
  };
  for (const Case& c : cases) {
    HttpRun run({{ScriptedProxy::readHeader(), ScriptedProxy::send(c.answer), ScriptedProxy::readToEnd()}});
    run.start("server.example", nullptr, c.withCredentials ? "u" : nullptr, c.withCredentials ? "p" : nullptr);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(c.kind, run.receiver.kind) << c.answer;
    EXPECT_NE(std::string::npos, run.receiver.message.find(c.inMessage)) << run.receiver.message;
  }

  // 403 once credentials went out: they were refused.
  HttpRun run({{ScriptedProxy::readHeader(), ScriptedProxy::send(challenge), ScriptedProxy::readHeader(),
                ScriptedProxy::send("HTTP/1.1 403 Forbidden\r\n\r\n"), ScriptedProxy::readToEnd()}});
  run.start("server.example", nullptr, "u", "p");
  ASSERT_TRUE(run.finish());
  EXPECT_EQ(io::ProxyError::AuthenticationFailed, run.receiver.kind);
}

TEST_F(HttpConnectConnectorTest, UserAgentAndTypeTexts) {
  plat::String saved = std::move(appVersionText);
  appVersionText = plat::String("7.1d2 (r123)");
  std::string agent = http::userAgent().get();
  EXPECT_EQ(0u, agent.find("zorviewer/7.1 ("));
  EXPECT_NE(std::string::npos, agent.find("Linux ")) << agent;
  EXPECT_EQ(')', agent.back());
  appVersionText = nullptr;
  EXPECT_EQ(0u, std::string(http::userAgent().get()).find("zorviewer ("));
  appVersionText = std::move(saved);

  http::HttpConnectConnector c("server.example", 5900, "proxy.example:3128", nullptr, nullptr);
  EXPECT_STREQ("HTTP CONNECT proxy proxy.example:3128", c.connectionType(false));
  EXPECT_STREQ("HTTP CONNECT proxy proxy.example:3128", c.connectionType(true));
}
