#include "lib1/io/NetMask.h"

#include "lib1/io/IpInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  // Returns the message of a refused text; an empty string means the text was accepted.
  std::string maskError(const char* text) {
    try {
      io::NetMask m(text);
    } catch (io::NetMask::Exception& e) {
      return e.str();
    }
    return "";
  }

  TEST(NetMask, ParsesAndPrints) {
    struct Case {
      const char* text;
      const char* printed;
    } cases[] = {
      {"10.1.2.3/8", "10.0.0.0/8"},
      {"192.168.1.5", "192.168.1.5"},
      {"10.0.0.0/255.0.255.0", "10.0.0.0/255.0.255.0"},
      {"0.0.0.0/0", "0.0.0.0/0"},
      {"10", "10.0.0.0"},
      {"10.1", "10.1.0.0"},
      {"/8", "0.0.0.0/8"},
      {"1.2.3.4.5", "1.2.3.4"},
      {"10.0.0.0/8x", "10.0.0.0/8"},
      {"10.0.0.0/255.255.255.0", "10.0.0.0/24"},
      {"10.1.2.3/22", "10.1.0.0/22"},
      {"fe80::1/10", "fe80::/10"},
      {"[::1]", "::1"},
      {"2001:db8::/32", "2001:db8::/32"},
      {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.printed, io::NetMask(c.text).toString().get()) << c.text;
  }

  TEST(NetMask, RefusesBadText) {
    struct Case {
      const char* text;
      const char* error;
    } cases[] = {
      {"256.0.0.0", "Bad IP address/mask"},   {"1..2", "Bad IP address/mask"},
      {"1.-2", "Bad IP address/mask"},        {"10.", "Bad IP address/mask"},
      {"x", "Bad IP address/mask"},           {"fe80::x", "Bad IP address/mask"},
      {"10.0.0.0/33", "Bad IP mask"},         {"10.0.0.0/x", "Bad IP mask"},
      {"::/129", "Bad IP mask"},              {"10.0.0.0/99999999999", "Bad IP mask"},
      {"10.0.0.0/ffff::", "Mismatched IP mask"}, {"::1/255.0.0.0", "Mismatched IP mask"},
    };
    // An unreadable address, an unreadable or too long mask, and a mask of the other family have
    // separate messages.
    for (const Case& c : cases) EXPECT_EQ(c.error, maskError(c.text)) << c.text;
  }

  TEST(NetMask, Matches) {
    io::NetMask linkLocal("fe80::/10");
    EXPECT_TRUE(linkLocal.matches("fe80::1"));
    EXPECT_TRUE(linkLocal.matches("[febf::1]"));
    // The second byte 0xC0 differs from 0x80 in the tenth bit, just outside the prefix.
    EXPECT_FALSE(linkLocal.matches("fec0::1"));
    EXPECT_FALSE(linkLocal.matches("192.0.2.1"));
    // Without text a mask belongs to no family and matches both.
    io::NetMask all;
    EXPECT_TRUE(all.matches("fe80::1"));
    EXPECT_TRUE(all.matches("192.0.2.1"));
    io::NetMask ten("10.0.0.0/8");
    EXPECT_TRUE(ten.matches("10.200.1.1"));
    EXPECT_FALSE(ten.matches("11.0.0.1"));
    // An IPv4 address mapped into IPv6 counts as IPv6 and is not unwrapped.
    EXPECT_FALSE(ten.matches("::ffff:10.0.0.1"));
    EXPECT_TRUE(io::NetMask("0.0.0.0/0").matches("203.0.113.9"));
    // Names are not looked up; text that is no numeric address throws.
    EXPECT_THROW(ten.matches("somehost"), io::GetAddrInfoException);
  }

  TEST(NetMask, MaskKinds) {
    EXPECT_TRUE(io::NetMask().matchesAll());
    EXPECT_FALSE(io::NetMask().isHostMask());
    EXPECT_TRUE(io::NetMask("0.0.0.0/0").matchesAll());
    // A single address without a suffix gets the full mask length.
    EXPECT_TRUE(io::NetMask("192.0.2.1").isHostMask());
    EXPECT_TRUE(io::NetMask("::1").isHostMask());
    EXPECT_FALSE(io::NetMask("10.0.0.0/8").isHostMask());
    EXPECT_FALSE(io::NetMask("10.0.0.0/8").matchesAll());
  }

}
