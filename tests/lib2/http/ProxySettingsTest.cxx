#include "lib2/http/ProxySettings.h"

#include "lib2/http/HttpConnectConnector.h"
#include "lib1/io/Socks5Connector.h"
#include "lib1/io/TcpConnector.h"
#include "lib1/os/AppInfo.h"
#include "tests/lib1/io/ProxyHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ScriptedProxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

using zortest::ScratchDir;
using zortest::ScriptedProxy;

namespace {

  const char* const proxyVariables[] = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "SOCKS_SERVER", "socks_server",
    "SOCKS_VERSION", "socks_version", "no_proxy", "NO_PROXY"};

  // Clears the proxy variables and points the system file into a scratch
  // directory, so the machine's own settings never take part.
  class ProxySettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
      os::AppInfo::set("zorviewer", "Quennet", "zor", nullptr, nullptr);
      for (const char* name : proxyVariables) {
        if (const char* v = getenv(name)) saved.emplace_back(name, v);
        unsetenv(name);
      }
      http::UnixProxySettings::setSystemFile(dir.at("proxy").c_str());
    }
    void TearDown() override {
      for (const char* name : proxyVariables) unsetenv(name);
      for (auto& s : saved) setenv(s.first.c_str(), s.second.c_str(), 1);
      http::UnixProxySettings::setSystemFile(nullptr);
    }

    // What a configured proxy text gives: "direct host:port", "socks5
    // name", "http name", or the error's message.
    std::string chosen(const char* text, const char* target = "server.example", int port = 5900) {
      try {
        std::unique_ptr<io::IoConnector> c(
          http::ConfigProxySettings(target, port, text).createConnector(nullptr, nullptr, nullptr));
        return describe(c.get());
      } catch (plat::Exception& e) {
        return e.str();
      }
    }

    static std::string describe(io::IoConnector* c) {
      if (auto* t = dynamic_cast<io::TcpConnector*>(c))
        return "direct " + std::string(t->getHost()) + ":" + std::to_string(t->getPort());
      if (auto* s = dynamic_cast<io::Socks5Connector*>(c)) return "socks5 " + std::string(s->getProxyName());
      if (auto* h = dynamic_cast<http::HttpConnectConnector*>(c)) return "http " + std::string(h->getProxyName());
      return "?";
    }

    bool bypassed(const char* list, const char* target, int port = 5900) {
      http::ProtocolProxySettings::Entries entries;
      entries[http::ProtocolProxySettings::Bypass] = plat::String(list);
      return http::ProtocolProxySettings(target, port, entries).isBypassed();
    }

    ScratchDir dir;
    std::vector<std::pair<std::string, std::string>> saved;
  };

}

TEST_F(ProxySettingsTest, ManualProxyTexts) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
    {"socks://proxy.example", "socks5 proxy.example:1080"},
    {"socks5://proxy.example:1085", "socks5 proxy.example:1085"},
    {"http://proxy.example:3128", "http proxy.example:3128"},
    {"httpconnect://u:p@proxy.example", "http proxy.example:80"},
    {"SOCKS5://proxy.example:1085", "socks5 proxy.example:1085"},
    {"Http://proxy.example", "http proxy.example:80"},
    {"socks5://", "Invalid endpoint: empty host section"},
    {"socks5://u:p@", "Invalid endpoint: empty host section"},
    {"socks:////proxy.example:1080", "Invalid endpoint: empty host section"},
    {"ftp://proxy.example", "Unknown proxy type 'ftp'"},
    {"proxy.example:3128", "Unknown proxy type ''"},
    {"", "direct server.example:5900"},
    {nullptr, "direct server.example:5900"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, chosen(c.text)) << (c.text ? c.text : "null");
}

TEST_F(ProxySettingsTest, EnvironmentChoices) {
  // Nothing anywhere: direct, whichever word asks for the system's settings.
  EXPECT_EQ("direct server.example:5900", chosen("_env_"));
  EXPECT_EQ("direct server.example:5900", chosen("<system>"));

  setenv("SOCKS_SERVER", "socks.example:1081", 1);
  EXPECT_EQ("socks5 socks.example:1081", chosen("socks5://_env_"));

  setenv("SOCKS_VERSION", "4", 1);
  setenv("http_proxy", "http://plain.example:8080", 1);
  setenv("https_proxy", "https://secure.example", 1);
  {
    zortest::LogCapture log("ProxySettings");
    EXPECT_EQ("http secure.example:443", chosen("_env_"));
    EXPECT_EQ(1, log.count("Socks version 4 is not supported"));
  }
  unsetenv("https_proxy");
  EXPECT_EQ("http plain.example:8080", chosen("_env_"));
  unsetenv("http_proxy");
  setenv("HTTP_PROXY", "http://upper.example:3128", 1);
  EXPECT_EQ("http upper.example:3128", chosen("_env_"));
  // A scheme of another kind makes the entry unusable.
  setenv("HTTP_PROXY", "ftp://upper.example", 1);
  EXPECT_EQ("direct server.example:5900", chosen("_env_"));

  setenv("HTTP_PROXY", "http://upper.example:3128", 1);
  setenv("no_proxy", "localhost, *.example.com", 1);
  EXPECT_EQ("direct a.example.com:5900", chosen("_env_", "a.example.com"));
  EXPECT_EQ("http upper.example:3128", chosen("_env_", "example.com"));
}

TEST_F(ProxySettingsTest, SystemFile) {
  dir.write("proxy", "PROXY_ENABLED=\"yes\"\nHTTP_PROXY=\"http://file.example:3128\"\n"
                     "https_proxy=\"\"\nSOCKS_PROXY=\"\"\n");
  {
    zortest::LogCapture log("ProxySettings");
    EXPECT_EQ("http file.example:3128", chosen("_env_"));
    EXPECT_EQ(1, log.count("Using proxy settings from " + dir.at("proxy")));
  }
  // An environment without a usable proxy falls through to the file.
  setenv("http_proxy", "", 1);
  EXPECT_EQ("http file.example:3128", chosen("<system>"));

  dir.write("proxy", "HTTP_PROXY=\"http://file.example:3128\"\nPROXY_ENABLED=\"No\"\n");
  EXPECT_EQ("direct server.example:5900", chosen("_env_"));
  dir.write("proxy", "SOCKS_SERVER=s.example\nSOCKS_VERSION=5\n");
  EXPECT_EQ("socks5 s.example:1080", chosen("_env_"));
}

TEST_F(ProxySettingsTest, BypassList) {
  struct Case {
    const char* list;
    const char* target;
    int port;
    bool bypassed;
  } cases[] = {
    {"*.example.com", "a.example.com", 5900, true},
    {"*.example.com", "example.com", 5900, false},
    {"example.com", "Example.COM.", 5900, true},
    {"example.com", "a.example.com", 5900, false},
    {".example.com", "A.Example.com", 5900, true},
    {".example.com", "example.com", 5900, false},
    {"server.example:5901", "server.example", 5901, true},
    {"server.example:5901", "server.example", 5900, false},
    {"10.0.0.0/8", "10.1.2.3", 5900, true},
    {"10.0.0.0/8", "11.1.2.3", 5900, false},
    {"example.com, 10.example.com", "10.1.2.3", 5900, false},
    {"<local>", "desktop", 5900, true},
    {"<local>", "desktop.example", 5900, false},
    {"*", "anything.example", 5900, true},
    {"one.example \t two.example,,three.example", "two.example", 5900, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.bypassed, bypassed(c.list, c.target, c.port)) << c.list << " / " << c.target;
}

// The address without its user information, and the credentials decoded
// where their escapes are whole; nothing for a text without a password.
TEST(ProxyCredentials, SplitFromTheAddress) {
  struct Case {
    const char *text, *address, *user, *password;
  } cases[] = {
    {"socks5://ann:pw@proxy:1080", "socks5://proxy:1080", "ann", "pw"},
    {"ann:p@s:s/w@proxy:3128", "proxy:3128", "ann", "p@s:s/w"},
    {"http://a%20n:p%40w@[::1]:8080/x", "http://[::1]:8080/x", "a n", "p@w"},
    {"ann:50%off@_env_", "_env_", "ann", "50%off"},
    {":pw@proxy", "proxy", "", "pw"},
    {"socks5://ann@proxy:1080", nullptr, nullptr, nullptr},
    {"socks5://ann:@proxy:1080", nullptr, nullptr, nullptr},
    {"proxy:3128", nullptr, nullptr, nullptr},
    {"", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    plat::String address, user, password;
    bool split = http::splitProxyCredentials(c.text, address, user, password);
    EXPECT_EQ(c.address != nullptr, split) << c.text;
    if (!split || !c.address) continue;
    EXPECT_STREQ(c.address, address.get()) << c.text;
    EXPECT_STREQ(c.user, user.get()) << c.text;
    EXPECT_STREQ(c.password, password.get()) << c.text;
  }
}

// The user of any user information, with a password after it or not,
// decoded as the split decodes it.
TEST(ProxyCredentials, TheUserOfTheAddress) {
  struct Case {
    const char *text, *user;
  } cases[] = {
    {"socks5://ann@proxy:1080", "ann"}, {"socks5://ann:@proxy", "ann"},   {"ann:p@s:s@proxy", "ann"},
    {"http://a%20n@proxy", "a n"},      {"50%off@proxy", "50%off"},        {"@proxy", ""},
    {"socks5://proxy:1080", nullptr},   {"", nullptr},
  };
  for (const auto& c : cases) {
    plat::String user;
    EXPECT_EQ(c.user != nullptr, http::proxyTextUser(c.text, user)) << c.text;
    if (c.user) {
      EXPECT_STREQ(c.user, user.get()) << c.text;
    }
  }
}

TEST_F(ProxySettingsTest, CredentialsReachTheProxyButNoLogLine) {
  EXPECT_STREQ("http://user:<hidden>@proxy.example:3128/x",
               http::maskProxyText("http://user:secret@proxy.example:3128/x").get());
  EXPECT_STREQ("user:<hidden>@proxy.example", http::maskProxyText("user:p@ss@proxy.example").get());
  EXPECT_STREQ("http://user@proxy.example", http::maskProxyText("http://user@proxy.example").get());

  io::FdSelectManager mgr(true);
  // Manual SOCKS5 text with its own credentials, the password as typed
  // ('@', ':' and '/' in it) or escaped: the proxy gets it whole, and the
  // address after the last '@'; a '%' beginning no escape is its own, as
  // the options page takes it.
  const std::pair<const char*, std::string> passwords[] = {
    {"p", "p"}, {"p@s:s/w#d", "p@s:s/w#d"}, {"p%40s%3As%2Fw%23d", "p@s:s/w#d"}, {"50%off", "50%off"}};
  for (const auto& [written, password] : passwords) {
    SCOPED_TRACE(written);
    ScriptedProxy proxy({{ScriptedProxy::read(4), ScriptedProxy::send(zortest::bytes({5, 2})),
                          ScriptedProxy::read(4 + password.size()), ScriptedProxy::close()}});
    std::string text = "socks5://u:" + std::string(written) + "@" + proxy.endpoint();
    zortest::LogCapture log("ProxySettings");
    std::unique_ptr<io::IoConnector> c(
      http::ConfigProxySettings("server.example", 5900, text.c_str()).createConnector(nullptr, "x", "y"));
    EXPECT_EQ(1, log.count("Using SOCKS 5 proxy " + proxy.endpoint()));
    ProxyReceiver receiver;
    c->startConnect(&receiver);
    ASSERT_TRUE(pumpUntilScripts(mgr, proxy, 1));
    EXPECT_EQ(zortest::bytes({5, 2, 2, 0, 1, 1}) + "u" +
                zortest::bytes({static_cast<uint8_t>(password.size())}) + password,
              proxy.received(0));
  }
  // Environment entry with credentials: they answer the challenge, the log
  // shows them masked.
  {
    std::string challenge = "HTTP/1.1 407 x\r\nProxy-Authenticate: Basic\r\n\r\n";
    ScriptedProxy proxy({{ScriptedProxy::readHeader(), ScriptedProxy::send(challenge),
                          ScriptedProxy::readHeader(), ScriptedProxy::send("HTTP/1.1 200 OK\r\n\r\n"),
                          ScriptedProxy::readToEnd()}});
    std::string value = "http://eu:envsecret@" + proxy.endpoint();
    setenv("http_proxy", value.c_str(), 1);
    zortest::LogCapture log("ProxySettings");
    std::unique_ptr<io::IoConnector> c(
      http::ConfigProxySettings("server.example", 5900, "_env_").createConnector(nullptr, nullptr, nullptr));
    EXPECT_EQ(1, log.count("HTTP proxy is http://eu:<hidden>@" + proxy.endpoint()));
    EXPECT_EQ(0, log.count("envsecret"));
    ProxyReceiver receiver;
    c->startConnect(&receiver);
    ASSERT_TRUE(runUntilReported(mgr, receiver));
    EXPECT_NE(nullptr, receiver.io) << receiver.message;
    if (receiver.io) receiver.io->shutdown(false, false);
    receiver.io = nullptr;
    ASSERT_TRUE(pumpUntilScripts(mgr, proxy, 1));
    // "eu:envsecret" in Base64
    EXPECT_NE(std::string::npos, proxy.received(0).find("Proxy-Authorization: Basic ZXU6ZW52c2VjcmV0\r\n"));
  }
}
