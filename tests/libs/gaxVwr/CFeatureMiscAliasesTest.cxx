/*
 * Checks the older option names, which stand for one or more current parameters. Each test sets an
 * alias by name on fresh options and reads the targets back as text, so the path runs through the
 * same lookup a user's setting takes. Some aliases invert or convert their value, others hand it
 * on unchanged, and a value that is not a boolean must leave the targets alone.
 */
#include <gtest/gtest.h>

#include "lib1/plat/Configuration.h"
#include "libs/gaxVwr/CSessionMgrDesktop.h"
#include "libs/vwr/CConnOptions.h"

#include <string>
#include <vector>

namespace {

  // Fresh connection options with the program's features registered.
  struct Aliases : public ::testing::Test {
    // The manager is given the address of options, so options must stay declared first; it is then
    // also destroyed last.
    Aliases() : options(plat::Configuration::global()), mgr(&options, nullptr) {}
    std::string value(const char* name) { return options.get(name)->getValueStr().get(); }

    vwr::CConnOptions options;
    gaxVwr::CSessionMgrDesktop mgr;
  };

  const char* const viewOnlyTargets[] = {"SendPointerEvents", "SendKeyEvents", "ClientCutText",
                                         "ServerCutText"};

}

TEST_F(Aliases, ViewOnlySetsEveryTarget) {
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {{"yes", "0"}, {"off", "1"}, {"", "0"}, {"TRUE", "0"}, {"0", "1"}};
  // The alias turns its value round: "yes" gives "0" in all four targets and "off" gives "1".
  // Neither the name nor the value depends on case.
  for (const Case& c : cases) {
    EXPECT_TRUE(options.set("viewonly", c.value, plat::PreferencePriority)) << c.value;
    for (const char* target : viewOnlyTargets) EXPECT_EQ(c.expected, value(target)) << c.value;
  }
}

TEST_F(Aliases, ANonBooleanValueIsRefusedAndChangesNothing) {
  for (const char* name : {"8bit", "ViewOnly", "DisableClipboard", "Protocol3.3"})
    EXPECT_FALSE(options.set(name, "maybe", plat::PreferencePriority)) << name;
  // The targets keep their defaults. The priority is checked as well, since storing an equal value
  // again would not show in the text.
  EXPECT_EQ("0", value("FullColor"));
  EXPECT_EQ("1", value("SendKeyEvents"));
  EXPECT_EQ(plat::DefaultPriority, options.get("ColorLevel")->getPriority());
}

TEST_F(Aliases, ConvertingAliasesSetTheirTargets) {
  // One alias sets two targets of different kinds: "1" gives FullColor "0" and ColorLevel "pal8",
  // and "no" gives "1" and "full".
  EXPECT_TRUE(options.set("8bit", "1", plat::PreferencePriority));
  EXPECT_EQ("0", value("FullColor"));
  EXPECT_EQ("pal8", value("ColorLevel"));
  EXPECT_TRUE(options.set("8bit", "no", plat::PreferencePriority));
  EXPECT_EQ("1", value("FullColor"));
  EXPECT_EQ("full", value("ColorLevel"));

  EXPECT_TRUE(options.set("DisableClipboard", "on", plat::PreferencePriority));
  EXPECT_EQ("0", value("ClientCutText"));
  EXPECT_EQ("0", value("ServerCutText"));

  EXPECT_TRUE(options.set("Protocol3.3", "1", plat::PreferencePriority));
  EXPECT_EQ("3.3", value("ProtocolVersion"));
  EXPECT_TRUE(options.set("Protocol3.3", "0", plat::PolicyPriority));
  EXPECT_EQ("", value("ProtocolVersion"));
  // The target takes the priority the alias was set with, so a policy given under the old name
  // still counts as one.
  EXPECT_EQ(plat::PolicyPriority, options.get("ProtocolVersion")->getPriority());
}

TEST_F(Aliases, PlainAliasesPassTheValueThrough) {
  struct Case {
    const char* alias;
    const char* value;
    const char* target;
  } cases[] = {
    {"FullColour", "1", "FullColor"},       {"fullcolour", "0", "FullColor"},
    {"LowColourLevel", "rgb111", "ColorLevel"}, {"ColourLevel", "rgb222", "ColorLevel"},
    {"LowColorLevel", "pal8", "ColorLevel"}, {"SendClipboard", "0", "ClientCutText"},
    {"SendCutText", "1", "ClientCutText"},   {"AcceptClipboard", "0", "ServerCutText"},
    {"AcceptCutText", "1", "ServerCutText"}, {"AutoDetect", "0", "AutoSelect"},
    {"SendPtrEvents", "0", "SendPointerEvents"},
  };
  // Rows that share a target use different values, such as "0" and then "1" for ClientCutText, so
  // a value left by an earlier row cannot pass.
  for (const Case& c : cases) {
    EXPECT_TRUE(options.set(c.alias, c.value, plat::PreferencePriority)) << c.alias;
    EXPECT_EQ(c.value, value(c.target)) << c.alias;
  }
}

TEST_F(Aliases, OldNamesAreNeverListed) {
  plat::Configuration::Iterator it(&options, true);
  while (plat::ConfigParameter* p = it.next()) {
    // The comparison ignores case. One name stands for the aliases that invert, the other for
    // those that pass the value on.
    EXPECT_STRCASENE("ViewOnly", p->getName());
    EXPECT_STRCASENE("FullColour", p->getName());
  }
}
