/*
 * Checks the text forms of a DNS-SD service: the bracketed endpoint, which is parsed and formatted
 * back, and the escaped full DNS name. Both tests walk tables, so a new case is normally one more
 * row. Error rows pin the exact message, so rewording an error in the library breaks them.
 */
#include "libs/zeroconf/ZeroconfCommon.h"

#include "lib1/plat/Exception.h"

#include <gtest/gtest.h>

#include <string>

// A round trip: the parsed parts must match, and formatting them must give the same text again. A
// row's text therefore has to be in the form the formatter writes, with '/' as %2F, ']' as %5D and
// '%' as %25, while spaces, parentheses and UTF-8 bytes stay as they are.
TEST(MdnsEndpoint, ParsesAndFormats) {
  struct Case {
    const char* text;
    const char* domain;
    const char* type;
    const char* name;
  } cases[] = {
    {"[mdns:local./_rfb._tcp/Lab PC]", "local.", "_rfb._tcp", "Lab PC"},
    {"[mdns:local./_rfb._tcp/a%2Fb%5Dc%25]", "local.", "_rfb._tcp", "a/b]c%"},
    {"[mdns:example.com./_rfb._tcp/Caf\xc3\xa9 (2)]", "example.com.", "_rfb._tcp",
     "Caf\xc3\xa9 (2)"},
  };
  for (const Case& c : cases) {
    plat::String name, type, domain;
    zeroconf::parseEndpoint(c.text, name, type, domain);
    EXPECT_STREQ(c.domain, domain.get()) << c.text;
    EXPECT_STREQ(c.type, type.get()) << c.text;
    EXPECT_STREQ(c.name, name.get()) << c.text;
    EXPECT_STREQ(c.text, zeroconf::formatEndpoint(c.name, c.type, c.domain).get());
    EXPECT_TRUE(zeroconf::isEndpoint(c.text));
  }
  EXPECT_FALSE(zeroconf::isEndpoint("pc:1"));
  EXPECT_FALSE(zeroconf::isEndpoint("[mdns:local./_rfb._tcp/x"));

  // The inside of the brackets needs exactly three parts, none of them empty, and a '%' needs two
  // hex digits: "Lab%2" has one.
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
    {"[mdns:local./_rfb._tcp/Lab PC/more]", "Incorrectly-formatted mDNS endpoint"},
    {"[mdns:local.//Lab PC]", "Incorrectly-formatted mDNS endpoint"},
    {"[mdns:local./_rfb._tcp/]", "Incorrectly-formatted mDNS endpoint"},
    {"[mdns:local./_rfb._tcp]", "Incorrectly-formatted mDNS endpoint"},
    {"[local./_rfb._tcp/Lab PC]", "Incorrectly-formatted mDNS endpoint"},
    {"mdns:local./_rfb._tcp/Lab PC", "Invalid endpoint: port not correctly specified"},
    {"[mdns:local./_rfb._tcp/Lab%2]", "Invalid endpoint: incorrect % escape"},
    {"[mdns:local./_rfb._tcp/Lab PC]:1", "Invalid endpoint: port not correctly specified"},
  };
  for (const Bad& b : bad) {
    plat::String name, type, domain;
    try {
      zeroconf::parseEndpoint(b.text, name, type, domain);
      ADD_FAILURE() << b.text << " accepted";
    } catch (const plat::Exception& e) {
      EXPECT_STREQ(b.message, e.str()) << b.text;
      EXPECT_STREQ("EndpointInvalid", e.typeName()) << b.text;
    }
  }
}

TEST(DnsSdName, FullNamesAndErrors) {
  // The name is escaped, the domain is taken as escaped already and gets a final dot if it has
  // none. Bytes such as a tab or 0xC3 become a backslash and three octal digits, \011 and \303. An
  // empty name drops its label together with the dot. "\777" is refused because it exceeds one
  // byte.
  struct Case {
    const char* name;
    const char* type;
    const char* domain;
    const char* result;  // or the error's message
    bool fails;
  } cases[] = {
    {"Lab PC", "_rfb._tcp", "local.", "Lab PC._rfb._tcp.local.", false},
    {"a.b\\c", "_rfb._tcp", "example.com", "a\\.b\\\\c._rfb._tcp.example.com.", false},
    {"tab\there\xc3\xa9", "_rfb._tcp", "local", "tab\\011here\\303\\251._rfb._tcp.local.", false},
    {"", "_rfb._tcp", "local.", "_rfb._tcp.local.", false},
    {"x", "_rfb._tcp", "my\\.domain", "x._rfb._tcp.my\\.domain.", false},
    {"x", "_rfb._tcp", "dom\\056", "x._rfb._tcp.dom\\056.", false},
    {"x", "_rfb._tcp.", "local.", "Illegal DNS label: _rfb._tcp.", true},
    {"x", "_rfb tcp", "local.", "Illegal DNS label: _rfb tcp", true},
    {"x", "_rfb._tcp", "", "mDNS record requires a domain", true},
    {"x", "_rfb._tcp", "local\\", "Illegal escape sequence", true},
    {"x", "_rfb._tcp", "local\\777", "Illegal escape sequence", true},
    {"x", "_rfb._tcp", "local\\x", "Illegal escape sequence", true},
  };
  for (const Case& c : cases) {
    plat::DString out;
    try {
      zeroconf::formatDnsName(out, c.name, c.type, c.domain);
      EXPECT_FALSE(c.fails) << c.result;
      EXPECT_STREQ(c.result, out.str());
    } catch (const plat::Exception& e) {
      EXPECT_TRUE(c.fails) << e.str();
      EXPECT_STREQ(c.result, e.str());
    }
  }

  // Only an unescaped final dot counts. In a\. the backslash escapes the dot; in a\\. the two
  // backslashes are one escaped backslash, so the dot ends the name.
  struct Dot {
    const char* domain;
    bool ends;
  } dots[] = {{"local.", true}, {"local", false}, {"", false}, {"a\\.", false},
              {"a\\\\.", true}, {"a.\\046", false}};
  for (const Dot& d : dots) EXPECT_EQ(d.ends, zeroconf::endsWithDot(d.domain)) << d.domain;
}
