/*
 * Tests the typed configuration parameters: how text is parsed and refused, how values at several
 * priorities cover one another, and what is logged, reported to callbacks or hidden. A parameter
 * keeps one value per priority and the lowest number wins, with 0 as policy, 50 as the usual level
 * here and 100 as the default. The tests build parameters in a local Configuration, change them
 * with setParam or unset, then compare the value in force with the captured log lines and the
 * priorities a Recorder has noted.
 */
#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Utf8.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SecretPart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using zortest::LogCapture;

namespace {

  // Keeps the priority passed with each notification, in order of arrival, so a test can compare
  // the whole sequence at once.
  struct Recorder : plat::ParameterChangedCallback {
    void parameterChanged(plat::ConfigParameter*, int priority) override { priorities.push_back(priority); }
    std::vector<int> priorities;
  };

  // The null ends the list, and a name's place in it is its number: None is 0, Fit 1, AspectFit 2.
  const char* const scaling[] = {"None", "Fit", "AspectFit", nullptr};

}

TEST(ConfigParameter, TextFormsAndRefusals) {
  plat::Configuration conf("Test");
  plat::BoolParameter b("B", "", false, false, &conf);
  plat::IntParameter i("I", "", 50, false, &conf, 0, 100);
  plat::EnumParameter e("E", "", "None", scaling, false, &conf);
  plat::StringParameter s("S", "", "", false, &conf);
  plat::S64Parameter s64("S64", "", 0, false, &conf);
  plat::BinaryParameter bin("Bin", "", 0, nullptr, &conf);

  struct Case { plat::ConfigParameter* p; const char* text; bool ok; const char* shown; };
  // The rows act on shared parameters in order, so a refused text must show what the last accepted
  // one left: after "100", the text "101" still shows 100. Integers follow the C prefixes, which
  // makes "0x10" 16 and "010" 8. An S64 text with the int64: prefix takes lower-case digits, while
  // sixteen bare digits may be of either case.
  const Case cases[] = {
    {&b, "YES", true, "1"}, {&b, "off", true, "0"}, {&b, "On", true, "1"}, {&b, "false", true, "0"},
    {&b, "", true, "1"}, {&b, "0", true, "0"}, {&b, nullptr, true, "1"},
    {&b, "2", false, "1"}, {&b, "01", false, "1"},
    {&i, "0x10", true, "16"}, {&i, "010", true, "8"}, {&i, "100", true, "100"},
    {&i, "101", false, "100"}, {&i, "-1", false, "100"}, {&i, "5x", false, "100"}, {&i, "", false, "100"},
    {&e, "fit", true, "Fit"}, {&e, "1", false, "Fit"}, {&e, "ASPECTFIT", true, "AspectFit"},
    {&s, "caf\xC3\xA9", true, "caf\xC3\xA9"}, {&s, nullptr, false, "caf\xC3\xA9"}, {&s, "", true, ""},
    {&s64, "int64:00000000000000ff", true, "int64:00000000000000ff"},
    {&s64, "0102030405060A0B", true, "int64:0102030405060a0b"},
    {&s64, "int64:00000000000000FF", false, "int64:0102030405060a0b"},
    {&s64, "01020304", false, "int64:0102030405060a0b"},
    {&bin, "00FF", true, "00ff"}, {&bin, "abc", false, "00ff"}, {&bin, "zz", false, "00ff"},
    {&bin, nullptr, false, "00ff"}, {&bin, "", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ok, c.p->setParam(c.text, 50)) << c.p->getName() << " " << (c.text ? c.text : "null");
    EXPECT_STREQ(c.shown, c.p->getValueStr()) << c.p->getName() << " " << (c.text ? c.text : "null");
  }
  // The byte C3 opens a two-byte sequence that '(' cannot continue. Bad UTF-8 throws where other
  // bad input returns false, and the stored value stays as it was.
  EXPECT_THROW(s.setParam("\xC3(", 50), plat::BadUtf8);
  EXPECT_STREQ("", s.getValueText());
  // The first pair of digits is the most significant byte.
  EXPECT_EQ(0x0102030405060a0bLL, s64.getInt64());
  EXPECT_TRUE(s64.setInt64(-1, 50));
  EXPECT_STREQ("int64:ffffffffffffffff", s64.getValueStr());
  EXPECT_EQ(-1, s64.getInt64());
  EXPECT_EQ(2, e.getInt());
  EXPECT_FALSE(i.setInt(101, 50));
  // A number other than 0 or 1 is accepted here and read back as 1, although the text "2" is
  // refused.
  EXPECT_TRUE(b.setInt(7, 50));
  EXPECT_EQ(1, b.getInt());
}

TEST(ConfigParameter, SetLogsAndNotifiesOncePerChange) {
  plat::Configuration conf("Test");
  plat::IntParameter p("Port", "", 5900, false, &conf);
  plat::BoolParameter b("Flag", "", false, false, &conf);
  plat::EnumParameter e("Scaling", "", "None", scaling, false, &conf);
  Recorder rec;
  p.addCallback(&rec);
  LogCapture log("ConfigParameter");

  EXPECT_TRUE(p.setParam("5901", 50));
  // Setting the same value at the same priority again succeeds but adds no log line and no
  // notification.
  EXPECT_TRUE(p.setParam("5901", 50));
  EXPECT_TRUE(p.setParam("1", 0));
  // The 2 is stored at 50 beneath the policy value, so getInt below still gives 1.
  EXPECT_TRUE(p.setParam("2", 50));  // under policy: still reported with 50
  EXPECT_EQ((std::vector<int>{50, 0, 50}), rec.priorities);
  EXPECT_EQ(1, p.getInt());
  EXPECT_TRUE(p.isLockedByPolicy());
  // A refused text leaves a line in the log but does not count as a change.
  EXPECT_FALSE(b.setParam("2", 50));
  EXPECT_TRUE(e.setParam("fit", 50));

  const std::vector<std::string> expected = {
    "set Port(Int) to 5901, priority 50",
    "set Port(Int) to 1, priority 0",
    "set Port(Int) to 2, priority 50",
    "Bool parameter Flag: invalid value '2'",
    "set Scaling(Int) to 1, priority 50",
  };
  EXPECT_EQ(expected, log.lines());

  log.lines().clear();
  rec.priorities.clear();
  // Neither call has an effect: 100 belongs to the default and nothing was set at 20.
  p.unset(100);
  p.unset(20);
  EXPECT_TRUE(log.lines().empty());
  // Removing the policy value uncovers the 2 stored at 50. The callback gets 0, the priority that
  // was removed, and not the 50 now in force.
  p.unset(0);
  EXPECT_EQ((std::vector<std::string>{"unset Port(Int) priority 0, now 2, priority 50"}), log.lines());
  EXPECT_EQ((std::vector<int>{0}), rec.priorities);

  p.setParam("3", 0);
  rec.priorities.clear();
  // Both stored values are dropped, the policy one included, and the callbacks are not told.
  p.resetToDefault();
  EXPECT_EQ(100, p.getPriority());
  EXPECT_EQ(5900, p.getInt());
  EXPECT_FALSE(p.isLockedByPolicy());
  EXPECT_TRUE(rec.priorities.empty());
  // rec is declared after p and so destroyed before it; it must be taken off while both exist.
  p.removeCallback(&rec);
}

TEST(ConfigParameter, SecretValuesAreHiddenInLogs) {
  plat::Configuration conf("Test");
  LogCapture log("ConfigParameter");
  // The last argument marks the value as secret, which replaces the whole of it in logs and
  // listings.
  plat::StringParameter pw("ProxyPassword", "", "", false, &conf, true);
  plat::BinaryParameter key("Key", "", 0, nullptr, &conf, false, true);
  pw.setParam("hunter2", 50);
  pw.unset(50);
  key.setParam("0102", 50);
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find("hunter2")) << line;
    EXPECT_EQ(std::string::npos, line.find("0102")) << line;
  }
  EXPECT_NE(log.lines().end(), std::find(log.lines().begin(), log.lines().end(),
                                        "set ProxyPassword(String) to <hidden>, priority 50"));
  EXPECT_STREQ("<hidden>", pw.getShownValueStr());
  plat::StringParameter plain("Plain", "", "", false, &conf);
  plat::BinaryParameter bytes("Bytes", "", 0, nullptr, &conf);
  // Binary data that is not secret is still left out of the log, under a marker of its own.
  bytes.setParam("0a", 50);
  EXPECT_STREQ("<binary>", bytes.getShownValueStr());
  EXPECT_NE(log.lines().end(), std::find(log.lines().begin(), log.lines().end(),
                                        "set Bytes(Binary) to <binary>, priority 50"));
}

// A value with a secret part shows it hidden in listings, keeps it in
// copies, and keeps it where a typed text still shows it hidden. The lines
// of each change hide it whole: a value typed a key at a time holds its
// password before the '@' that tells it is one.
TEST(ConfigParameter, ASecretPartIsHiddenInLogsAndRestoredFromItsShownForm) {
  plat::Configuration conf("Test");
  plat::StringParameter proxy("Proxy", "", "", false, &conf);
  proxy.setSecretPart(zortest::passwordBeforeAt);
  LogCapture log("ConfigParameter");
  // The password itself holds an '@', so its end is the last one in the text, not the first.
  proxy.setParam("ann:p@ss@proxy:3128", 50);
  proxy.setParam("ann:hunter", 0);
  proxy.unset(0);
  EXPECT_EQ((std::vector<std::string>{"set Proxy(String) to <hidden>, priority 50",
                                      "set Proxy(String) to <hidden>, priority 0",
                                      "unset Proxy(String) priority 0, now <hidden>, priority 50"}),
            log.lines());
  EXPECT_STREQ("ann:<hidden>@proxy:3128", proxy.getShownValueStr());
  EXPECT_STREQ("ann:p@ss@proxy:3128", proxy.getValueStr());

  // The marker is exchanged for the stored password, while user and host come from the typed text.
  // A new password or none is taken as typed, and so is the marker without a user and '@' around
  // it.
  struct Case {
    const char *typed, *stored;
  } cases[] = {
    {"ann:<hidden>@proxy:1080", "ann:p@ss@proxy:1080"},
    {"bob:<hidden>@other", "bob:p@ss@other"},
    {"ann:new@proxy:3128", "ann:new@proxy:3128"},
    {"ann@proxy:3128", "ann@proxy:3128"},
    {"<hidden>", "<hidden>"},
  };
  // The copy must bring along both the password and the function that finds it, so it is put
  // through the same cases.
  std::unique_ptr<plat::ConfigParameter> copy(proxy.clone(&conf));
  for (const Case& c : cases) {
    EXPECT_STREQ(c.stored, proxy.withSecretPartRestored(c.typed)) << c.typed;
    EXPECT_STREQ(c.stored, copy->withSecretPartRestored(c.typed)) << c.typed;
  }
  EXPECT_STREQ("ann:<hidden>@proxy:3128", copy->getShownValueStr());
  // Without a secret part to stand for, the marker is taken as typed.
  proxy.setParam("proxy:3128", 50);
  EXPECT_STREQ("ann:<hidden>@proxy", proxy.withSecretPartRestored("ann:<hidden>@proxy"));
}

TEST(ConfigParameter, CloneAndCopyValues) {
  plat::Configuration a("A"), b("B");
  plat::IntParameter p("Port", "", 5900, false, &a);
  Recorder rec;
  p.addCallback(&rec);
  p.setParam("1", 0);
  p.setParam("2", 50);
  rec.priorities.clear();
  plat::ConfigParameter* c = p.clone(&b);
  // Cloning enters the copy in b's list, where names are found without regard to case.
  EXPECT_EQ(c, b.find("port"));
  // The default and the values at 0 and 50 make three.
  EXPECT_EQ(3u, c->getValues().size());
  // The copy has its own values and no callbacks, so p and rec must not notice this change.
  c->setParam("7", 0);
  EXPECT_EQ(1, p.getInt());
  EXPECT_TRUE(rec.priorities.empty());
  delete c;  // leaves b's list
  EXPECT_EQ(nullptr, b.find("port"));

  // The source is of another type, so the value has to pass as text, "9" becoming the number 9.
  plat::StringParameter s("Port", "", "x", false, &b);
  s.setParam("9", 50);
  p.copyValues(s);
  EXPECT_EQ(9, p.getInt());
  EXPECT_EQ((std::vector<int>{0, 50, 50}), rec.priorities);  // unset 0, unset 50, set 50
  EXPECT_FALSE(p.getValues().count(0));
  p.removeCallback(&rec);

  plat::BinaryParameter bin("Bin", "", 2, reinterpret_cast<const unsigned char*>("\x01\x02"), &a);
  plat::MBuf<unsigned char> out;
  bin.getData(out);
  ASSERT_EQ(2, out.length());
  EXPECT_EQ(2, out[1]);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>("\xAA");
  EXPECT_TRUE(bin.setData(1, bytes, 50));
  EXPECT_STREQ("aa", bin.getValueStr());

  plat::S64Parameter s64("Id", "", 5, false, &a);
  plat::ConfigParameter* plainCopy = s64.clone(&b);
  EXPECT_TRUE(plainCopy->setParam("free text", 50));  // a plain string parameter now
  // The copy belongs to the caller, and it has to go before b, from whose list it removes itself.
  delete plainCopy;
}

TEST(ConfigParameter, NullStringDefaultIsFatal) {
  plat::Configuration conf("Test");
  // The pattern matches the failed condition as well as the message, so renaming the asserted
  // variable breaks this test.
  EXPECT_DEATH(plat::StringParameter("Bad", "", nullptr, false, &conf),
               "Assertion 'v' failed at .*: Default value <null> for Bad not allowed");
}

TEST(ConfigParameter, BadUtf8AssertSwitch) {
  plat::ConfigParameter* sw = plat::Configuration::global()->find("_BadUtf8Assert");
  ASSERT_NE(nullptr, sw);
  LogCapture log("Assertion");
  // With the switch off, building the exception must log nothing.
  plat::BadUtf8 quiet("Invalid UTF-8 filename");
  EXPECT_TRUE(log.lines().empty());
  // The switch is a global parameter and is kept on for one exception, then unset so that other
  // tests start with it off.
  sw->setParam("1", 50);
  plat::BadUtf8 loud("Bad UTF-8 string for %s", "Name");
  sw->unset(50);
  EXPECT_STREQ("Bad UTF-8 string for Name", loud.str());
  EXPECT_STREQ("", loud.typeName());
  // The assertion warns and lets the process go on, and it logs the message with its argument
  // filled in.
  ASSERT_EQ(1u, log.lines().size());
  EXPECT_NE(std::string::npos, log.lines()[0].find("Warning: Assertion '0' failed at "));
  EXPECT_NE(std::string::npos, log.lines()[0].find(": Bad UTF-8 string for Name"));
}
