/*
 * Tests the options of a viewer connection: their defaults, setting them by name from text,
 * passwords and identities stored as hex, quality levels that stand for several parameters at
 * once, and copying one set into another. Options built on the global configuration also reach its
 * parameters, while those built on null stand alone. Text that fits no parameter is kept in
 * extraOptions, and host, password and identity are plain members beside the parameters.
 */
#include "libs/vwr/CConnOptions.h"

#include "lib1/plat/Configuration.h"
#include "lib1/plat/Utf8.h"
#include "lib2/crypto/standalone/PasswordObfuscation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

  std::string value(const plat::ConfigParameter& p) { return p.getValueStr().get(); }

}

TEST(CConnOptions, DefaultsAndUserName) {
  vwr::CConnOptions o(plat::Configuration::global());
  EXPECT_STREQ("Connection", o.getName());
  EXPECT_EQ("pal8", value(o.colorLevel));
  EXPECT_EQ("Server", value(o.encryption));
  EXPECT_EQ("", value(o.protocolVersion));
  EXPECT_EQ(16, o.getPreferredEncoding());
  EXPECT_TRUE(o.idHash.isAdvanced());
  EXPECT_FALSE(o.verifyId.isAdvanced());
  // The name is filled in beforehand, yet its priority still marks it as a default and not as a
  // user's choice.
  EXPECT_EQ(plat::DefaultPriority, o.userName.getPriority());
  EXPECT_STRNE("", o.userName.getValueText());
  // Global parameters are reached through the child.
  EXPECT_NE(nullptr, o.find("Log"));
  EXPECT_EQ(&o.shared, o.getBoolParameter("shared"));
}

TEST(CConnOptions, SetOptionByName) {
  vwr::CConnOptions o(plat::Configuration::global());
  // Option names ignore case, and a colour level may be given as a number: "2" reads back as
  // "pal8" and "0" as "rgb111".
  o.setOption("colorlevel", "2");
  EXPECT_EQ("pal8", value(o.colorLevel));
  EXPECT_EQ(plat::PreferencePriority, o.colorLevel.getPriority());
  o.setOption("ColorLevel", "0");
  EXPECT_EQ("rgb111", value(o.colorLevel));

  o.setOption("HOST", "server:1");
  EXPECT_STREQ("server:1", o.host.get());
  // Bad UTF-8 throws before the host is replaced, so the earlier value survives both attempts.
  EXPECT_THROW(o.setOption("Host", "bad\xff"), plat::BadUtf8);
  try {
    // 0xc3 opens a two-byte character whose second byte is missing; the message spells the option
    // "Host" however it was typed.
    o.setOption("host", "\xc3");
  } catch (plat::BadUtf8& e) {
    EXPECT_STREQ("Invalid UTF-8 encoding for Host", e.message);
  }
  EXPECT_STREQ("server:1", o.host.get());

  o.setOption("Port", "5901");
  // No parameter is called "Port", so the text is kept under that name.
  EXPECT_EQ("5901", o.extraOptions["Port"]);
  // Refused values end up beside the parameters, which keep theirs.
  o.setOption("PointerCornerSnapThreshold", "500");
  EXPECT_EQ(30, o.pointerCornerSnapThreshold.getValue());
  EXPECT_EQ("500", o.extraOptions["PointerCornerSnapThreshold"]);
}

TEST(CConnOptions, StoredPasswordAndIdentityFromHex) {
  vwr::CConnOptions o(nullptr);
  o.setOption("Password", "00112233AABBccdd");
  EXPECT_EQ(8, o.password.length());
  // Sixteen digits give eight bytes, and index 6 is the seventh pair, "cc", whatever the case of
  // the digits.
  EXPECT_EQ(0xcc, o.password.data()[6]);
  EXPECT_TRUE(o.password.wipe());
  struct Case {
    const char* text;
    int length;
  } cases[] = {{"0011223", 0}, {"zz", 0}, {"", 0}, {"0a0b", 2}};
  // An odd number of digits, a character that is not hex and an empty text all leave nothing
  // stored; "0a0b" gives two bytes.
  for (const Case& c : cases) {
    o.setOption("Identity", c.text);
    EXPECT_EQ(c.length, o.identity.length()) << c.text;
    o.setOption("password", c.text);
    EXPECT_EQ(c.length, o.password.length()) << c.text;
  }

  o.setPassword("secret");
  EXPECT_EQ(8, o.password.length());
  EXPECT_NE(0, memcmp(o.password.data(), "secret", 6));
  EXPECT_STREQ("secret", crypto::deobfuscatePassword(o.password).get());
  o.setPassword("");
  EXPECT_EQ(0, o.password.length());
}

TEST(CConnOptions, QualityLevels) {
  vwr::CConnOptions o(nullptr);
  o.setQualityLevel(3, plat::PreferencePriority);
  EXPECT_EQ("full", value(o.colorLevel));
  EXPECT_EQ("JRLE", value(o.preferredEncoding));
  EXPECT_FALSE(o.fullColor);
  EXPECT_EQ(3, o.getQualityLevel());
  // Each level must be recognisable from the parameters it set, since it is read back from them.
  for (int level = 0; level <= 5; level++) {
    o.setQualityLevel(level, plat::PreferencePriority);
    EXPECT_EQ(level, o.getQualityLevel());
  }
  o.fullColor.setValue(true, plat::PreferencePriority);
  o.preferredEncoding.setParam("Hextile", plat::PreferencePriority);
  // Parameters changed one by one, here full colour with Hextile, read as level 5.
  EXPECT_EQ(5, o.getQualityLevel());
}

TEST(CConnOptions, CopyBringsFeatureParametersAndConnectionData) {
  vwr::CConnOptions startup(nullptr);
  // This parameter exists only in the startup options, so the assignment has to create it in the
  // session.
  plat::IntParameter* added =
    startup.addIntParameter("FeatureLevel", "vwr_desc_verifyid", 3, 0, 0, 9);
  added->setParam("7", plat::PreferencePriority);
  plat::StringParameter* secret =
    startup.addStringParameter("ProxyPassword", "vwr_desc_username", "", 0, true);
  startup.setProxyPassword("proxy pass");
  startup.fullScreen.setValue(true, plat::PreferencePriority);
  startup.host = plat::String("host:2");
  startup.setPassword("pw");
  startup.extraOptions["Odd"] = "1";

  vwr::CConnOptions session(nullptr);
  session = startup;
  plat::ConfigParameter* copy = session.find("FeatureLevel");
  ASSERT_NE(nullptr, copy);
  // The session gets an object of its own, so neither set depends on the other's lifetime.
  EXPECT_NE(added, copy);
  // Both values come along: the default 3 and the 7 set at preference priority.
  EXPECT_EQ(2u, copy->getValues().size());
  EXPECT_EQ("7", std::string(copy->getValueStr().get()));
  EXPECT_TRUE(session.fullScreen);
  EXPECT_STREQ("host:2", session.host.get());
  EXPECT_TRUE(startup.password == session.password);
  EXPECT_EQ("1", session.extraOptions["Odd"]);

  // Secret options keep their mark through copies and never show.
  EXPECT_TRUE(secret->isSecret());
  EXPECT_TRUE(session.find("ProxyPassword")->isSecret());
  // The shown form must differ from the real value, so a secret can be listed without being
  // revealed.
  EXPECT_STRNE(secret->getValueStr().get(), secret->getShownValueStr().get());
  EXPECT_STREQ("proxy pass", session.getProxyPassword().get());

  session.clearConnectionDetails();
  EXPECT_EQ(nullptr, session.host.get());
  EXPECT_EQ(0, session.password.length());
  EXPECT_EQ(nullptr, session.getProxyPassword().get());
  // Clearing the session leaves the startup options as they were.
  EXPECT_STREQ("proxy pass", startup.getProxyPassword().get());
}

TEST(CConnOptions, ProxyPasswordWithoutTheParameter) {
  vwr::CConnOptions o(nullptr);
  // Null and empty mean no password and need no parameter; a real one aborts unless
  // "ProxyPassword" was added before.
  o.setProxyPassword(nullptr);
  o.setProxyPassword("");
  EXPECT_DEATH(o.setProxyPassword("x"), "proxyPassword");
}

TEST(CConnOptions, UnknownParameterIsAProgrammingError) {
  vwr::CConnOptions o(nullptr);
  EXPECT_DEATH(o.getIntParameter("NoSuchOption"), "Assertion 'p' failed");
  // "Shared" exists but is a boolean, and asking for the wrong type fails just like an unknown
  // name.
  EXPECT_DEATH(o.getIntParameter("Shared"), "Assertion 'p' failed");
}
