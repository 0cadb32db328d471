#include "lib1/io/EndpointUri.h"

#include "lib1/io/Endpoint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  std::string text(const plat::String& s) { return s.isNull() ? "(null)" : s.get(); }

  std::string errorOf(void (*f)(const char*), const char* arg) {
    try {
      f(arg);
    } catch (io::EndpointInvalid& e) {
      return e.str();
    }
    return "";
  }

  TEST(EndpointUri, SplitsIntoParts) {
    struct Case {
      const char *uri, *scheme, *user, *password, *host, *path, *query, *fragment;
    } cases[] = {
      {"socks5://us%20er:pw@proxy:1080", "socks5", "us er", "pw", "proxy:1080", "", "(null)",
       "(null)"},
      {"socks5://user@proxy:1080", "socks5", "user", "(null)", "proxy:1080", "", "(null)",
       "(null)"},
      {"proxy:3128/a//b?x=1#f", "(null)", "(null)", "(null)", "proxy:3128", "a//b", "x=1", "f"},
      {"host//a", "(null)", "(null)", "(null)", "host", "a", "(null)", "(null)"},
      // A scheme is one in capitals too, never a host "SOCKS5:".
      {"SOCKS5://x", "SOCKS5", "(null)", "(null)", "x", "", "(null)", "(null)"},
      {"http://[::1]:8080/p", "http", "(null)", "(null)", "[::1]:8080", "p", "(null)", "(null)"},
      {"u+1@h#", "(null)", "u+1", "(null)", "h", "", "(null)", ""},
      // The user information runs to the last '@': a password holds any
      // character as typed, and its first ':' ends the user.
      {"socks5://a:p@s:s/w?d#@proxy:1080", "socks5", "a", "p@s:s/w?d#", "proxy:1080", "", "(null)",
       "(null)"},
      {"a:b:c@[::1]:1080/x", "(null)", "a", "b:c", "[::1]:1080", "x", "(null)", "(null)"},
      {"a:@proxy", "(null)", "a", "", "proxy", "", "(null)", "(null)"},
    };
    for (const Case& c : cases) {
      io::EndpointUri u(c.uri);
      EXPECT_EQ(c.scheme, text(u.scheme)) << c.uri;
      EXPECT_EQ(c.user, text(u.user)) << c.uri;
      EXPECT_EQ(c.password, text(u.password)) << c.uri;
      EXPECT_EQ(c.host, text(u.host)) << c.uri;
      EXPECT_EQ(c.path, text(u.path)) << c.uri;
      EXPECT_EQ(c.query, text(u.query)) << c.uri;
      EXPECT_EQ(c.fragment, text(u.fragment)) << c.uri;
    }
  }

  TEST(EndpointUri, RefusesMalformedUris) {
    auto parseUri = [](const char* t) { io::EndpointUri u(t); };
    EXPECT_EQ("Invalid endpoint: unmatched \"[\" in host", errorOf(parseUri, "http://[::1/x"));
    EXPECT_EQ("Invalid endpoint: incorrect % escape", errorOf(parseUri, "a%4@host"));
  }

  // The spans the parser reads as the user information and the password,
  // as written: what a log line hides and a setting moves elsewhere.
  TEST(EndpointUri, FindsTheUserInformationAndThePasswordAsWritten) {
    struct Case {
      const char* uri;
      const char *info, *password;
    } cases[] = {
      {"socks5://ann:pw@proxy:1080", "ann:pw", "pw"},
      {"http://ann:p%40w@proxy", "ann:p%40w", "p%40w"},
      {"ann:p@s:s/w@proxy", "ann:p@s:s/w", "p@s:s/w"},
      {"ann:%zz@proxy", "ann:%zz", "%zz"},
      {":pw@_env_", ":pw", "pw"},
      {"ann:@proxy", "ann:", nullptr},
      {"socks5://ann@proxy", "ann", nullptr},
      {"socks5://proxy:1080", nullptr, nullptr},
      {"SOCKS5://ann:pw@proxy", "ann:pw", "pw"},
      {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
      size_t start = 0, length = 0;
      bool found = io::findUriUserInfo(c.uri, start, length);
      EXPECT_EQ(c.info != nullptr, found) << c.uri;
      if (found && c.info) EXPECT_EQ(c.info, std::string(c.uri + start, length)) << c.uri;
      found = io::findUriPassword(c.uri, start, length);
      EXPECT_EQ(c.password != nullptr, found) << c.uri;
      if (found && c.password) EXPECT_EQ(c.password, std::string(c.uri + start, length)) << c.uri;
    }
    size_t start = 0, length = 0;
    EXPECT_FALSE(io::findUriPassword(nullptr, start, length));
  }

  TEST(EndpointUri, EscapesAndUnescapes) {
    EXPECT_STREQ("a%2Fb c+d", io::uriEncode("a/b c+d").get());
    EXPECT_STREQ("%3A%40%25%0A\xC3\xA9&'()*+,-.!$;=_~", io::uriEncode(":@%\n\xC3\xA9&'()*+,-.!$;=_~").get());
    EXPECT_STREQ("Ab", io::uriDecode("%41%62", false).get());
    EXPECT_STREQ("a+b", io::uriDecode("a+b", false).get());
    EXPECT_STREQ("a b", io::uriDecode("a+b", true).get());
    EXPECT_STREQ("ab", io::uriDecode("ab%00cd", false).get());
    EXPECT_STREQ("a/b c+d", io::uriDecode(io::uriEncode("a/b c+d"), false).get());
    auto decode = [](const char* t) { io::uriDecode(t, false); };
    for (const char* bad : {"%4", "%zz", "%", "a%4z", "%g1"})
      EXPECT_EQ("Invalid endpoint: incorrect % escape", errorOf(decode, bad)) << bad;
  }

  TEST(EndpointUri, QueryMap) {
    io::UriQueryMap m("a=1;b=x+y&c=&d%3D=%26");
    ASSERT_EQ(4u, m.size());
    EXPECT_STREQ("1", m.find("a")->second.get());
    EXPECT_STREQ("x y", m.find("b")->second.get());
    EXPECT_STREQ("", m.find("c")->second.get());
    EXPECT_STREQ("&", m.find("d=")->second.get());
    EXPECT_TRUE(io::UriQueryMap(nullptr).empty());
    auto parseQuery = [](const char* t) { io::UriQueryMap q(t); };
    for (const char* bad : {"a=1&a=2", "=1", "a", "a=1&", "a=1&&b=2", ""})
      EXPECT_EQ("Invalid endpoint", errorOf(parseQuery, bad)) << bad;
  }

  TEST(EndpointUri, PathAndQuery) {
    EXPECT_STREQ("/a/b?x=1", io::uriPathAndQuery("a/b", "x=1").get());
    EXPECT_STREQ("/a", io::uriPathAndQuery("/a").get());
    EXPECT_STREQ("/", io::uriPathAndQuery("").get());
  }

}
