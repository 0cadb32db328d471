#include "lib1/io/Endpoint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  const char* const badPort = "Invalid endpoint: port not correctly specified";
  const char* const general = "Invalid endpoint";
  const char* const bracket = "Invalid endpoint: unmatched \"[\" in host";
  const char* const empty = "Invalid endpoint: empty host section";

  struct Parsed {
    std::string host;
    int port;
    std::string error;
  };

  Parsed parse(const char* text, int basePort = 5900, int range = 100, bool wantPort = true) {
    plat::String host("old");
    int port = -7;
    try {
      io::parseEndpoint(text, host, wantPort ? &port : nullptr, basePort, range);
      return {host.get(), port, ""};
    } catch (plat::Exception& e) {
      EXPECT_STREQ("EndpointInvalid", e.typeName());
      EXPECT_TRUE(host.isNull()) << text;
      return {"", 0, e.str()};
    }
  }

  TEST(Endpoint, ParsesDisplayNumbersAndPorts) {
    struct Case {
      const char* text;
      const char* host;
      int port;
    } cases[] = {
      {"", "localhost", 5900},      {":0", "localhost", 5900},   {":1", "localhost", 5901},
      {"host", "host", 5900},       {"host:", "host", 5900},     {"host::", "host", 5900},
      {"host:1", "host", 5901},     {"host:99", "host", 5999},   {"host:100", "host", 100},
      {"host::1", "host", 1},       {"host:5900", "host", 5900}, {"::1", "localhost", 1},
      {"fe80::1", "fe80", 1},       {"[::1]", "[::1]", 5900},    {"[::1]:2", "[::1]", 5902},
      {"[::1]::2", "[::1]", 2},     {"[::1]:", "[::1]", 5900},
    };
    for (const Case& c : cases) {
      Parsed p = parse(c.text);
      EXPECT_EQ("", p.error) << c.text;
      EXPECT_EQ(c.host, p.host) << c.text;
      EXPECT_EQ(c.port, p.port) << c.text;
    }
  }

  TEST(Endpoint, RefusesMalformedText) {
    struct Case {
      const char* text;
      const char* error;
    } cases[] = {
      {"host::0", badPort},     {"host:70000", badPort}, {"host:-1", badPort},
      {"host:5x", badPort},     {"host: 5", badPort},    {"host:99999999999", badPort},
      {"[::1]x", general},      {"[::1", bracket},       {"[]:1", empty},
      {"[a[b]", general},       {"a]b", general},        {"a[b:5x", badPort},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, parse(c.text).error) << c.text;
  }

  TEST(Endpoint, PortRequiredOrRefusedByCaller) {
    EXPECT_EQ(badPort, parse("proxy", -1, 0).error);
    Parsed p = parse("proxy:8080", -1, 0);
    EXPECT_EQ("proxy", p.host);
    EXPECT_EQ(8080, p.port);
    // Without a port output only a bare host is accepted.
    EXPECT_EQ("", parse("host", 5900, 100, false).error);
    EXPECT_EQ(badPort, parse("host:1", 5900, 100, false).error);
  }

  TEST(Endpoint, FormatsShortestForm) {
    struct Case {
      const char* host;
      int port, base, range;
      const char* text;
    } cases[] = {
      {"host", 5900, 5900, 100, "host"},   {"host", 5901, 5900, 100, "host:1"},
      {"host", 5999, 5900, 100, "host:99"}, {"host", 6000, 5900, 100, "host::6000"},
      {"host", 22, 5900, 100, "host::22"}, {"::1", 22, 5900, 100, "[::1]::22"},
      {"host", 22, -1, 0, "host:22"},      {"host", 22, -1, -1, "host::22"},
    };
    for (const Case& c : cases)
      EXPECT_STREQ(c.text, io::formatEndpoint(c.host, c.port, c.base, c.range).get());
  }

  TEST(Endpoint, FormattedTextParsesBack) {
    for (int port : {1, 5900, 5901, 5999, 6000, 65535}) {
      plat::String text = io::formatEndpoint("::1", port, 5900, 100);
      Parsed p = parse(text);
      EXPECT_EQ("[::1]", p.host);
      EXPECT_EQ(port, p.port) << text.get();
    }
  }

  TEST(Endpoint, BracketsAndNormalForm) {
    EXPECT_STREQ("[::1]", io::bracketHost("::1").get());
    EXPECT_STREQ("[::1]", io::bracketHost("[::1]").get());
    EXPECT_STREQ("host", io::bracketHost("host").get());
    EXPECT_TRUE(io::bracketHost(nullptr).isNull());
    EXPECT_STREQ("", io::unbracketHost("[]").get());
    EXPECT_STREQ("x]", io::unbracketHost("x]").get());
    EXPECT_TRUE(io::unbracketHost(nullptr).isNull());
    EXPECT_THROW(io::unbracketHost("[x"), io::EndpointInvalid);
    EXPECT_THROW(io::unbracketHost("["), io::EndpointInvalid);

    EXPECT_STREQ("[::1]:1080", io::normaliseEndpoint("[::1]:1080", 1080 - 1).get());
    EXPECT_STREQ("proxy", io::normaliseEndpoint("proxy:3128", 3128).get());
    EXPECT_STREQ("proxy:81", io::normaliseEndpoint("proxy:81", 3128).get());
  }

}
