/*
 * Exercises named parameter sets: reading settings from a command line, setting and finding values
 * through aliases and child sets, copying and comparing sets, and the text written to the log and
 * the usage listing. The command-line cases share a fixture whose parameters keep their values
 * from one parse to the next, so table rows put them back to their defaults first. The help cases
 * learn what was asked for through a callback that stores its argument in a file-wide variable,
 * which also has to be reset before each run. The listing cases print into memory and search the
 * text for whole lines.
 */
#include "lib1/plat/Configuration.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SecretPart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using zortest::LogCapture;

namespace {

  // A set with the parameters of the command-line cases.
  struct CommandLine : ::testing::Test {
    // Declared first because the parameters below take its address: members are built in order and
    // destroyed in reverse, so the set outlives both.
    plat::Configuration conf{"Test"};
    plat::BoolParameter fullscreen{"Fullscreen", "Full screen", false, false, &conf};
    plat::IntParameter port{"Port", "Port", 5900, false, &conf};

    // Runs processArgs and returns how many arguments were consumed.
    size_t consumed(std::vector<const char*> args) {
      // The list ends with a null pointer, as argv does. args is a copy, so the caller's table row
      // stays unchanged.
      args.push_back(nullptr);
      // processArgs moves cursor past what it accepts, so its distance from the start is the
      // count: "-fullscreen", "-port", "5901", "host" leaves it on "host" and gives 3.
      const char* const* cursor = args.data();
      conf.processArgs(cursor, nullptr);
      return cursor - args.data();
    }
  };

  // The value -1 means that the callback did not run, as the modes expected from it are 0, 1 and
  // 2.
  int usageMode = -1;
  void recordUsage(int mode) { usageMode = mode; }

  std::string printed(const plat::Configuration& conf, bool all, bool showDefaults) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    conf.printParameters(all, showDefaults, f, 79, 14);
    // The stream has to be closed before buf and size are read, since open_memstream brings them
    // up to date only on a flush or close. The buffer is then the caller's to free.
    fclose(f);
    std::string s(buf, size);
    free(buf);
    return s;
  }

}

// A bare Bool turns on and does not take the next argument as its value, so "-fullscreen", "0"
// consumes 1 and stays true. An Int takes a separate value after a single dash but not after two,
// so "--port", "5901" consumes nothing, while "--port=5901" works. Names match in either case, and
// a refused value such as "x" leaves the cursor where it was.
TEST_F(CommandLine, Forms) {
  struct Case { std::vector<const char*> args; size_t consumed; bool fullscreen; int port; };
  const Case cases[] = {
    {{"-fullscreen", "-port", "5901", "host"}, 3, true, 5901},
    {{"--port=5901"}, 1, false, 5901},
    {{"port=5901"}, 1, false, 5901},
    {{"-port=5901"}, 1, false, 5901},
    {{"--port", "5901"}, 0, false, 5900},
    {{"-fullscreen=0"}, 1, false, 5900},
    {{"-fullscreen", "0"}, 1, true, 5900},
    {{"-FULLSCREEN", "PORT=1"}, 2, true, 1},
    {{"--", "-port", "1"}, 0, false, 5900},
    {{"fullscreen"}, 0, false, 5900},
    {{"-port", "x"}, 0, false, 5900},
    {{"-nosuch"}, 0, false, 5900},
  };
  for (const Case& c : cases) {
    // Rows share the fixture's parameters, so without the resets a row expecting 5900 would see
    // the port set by the row before.
    fullscreen.resetToDefault();
    port.resetToDefault();
    EXPECT_EQ(c.consumed, consumed(c.args)) << c.args[0];
    EXPECT_EQ(c.fullscreen, static_cast<bool>(fullscreen)) << c.args[0];
    EXPECT_EQ(c.port, port.getInt()) << c.args[0];
    if (c.consumed) {
      // Taking the lower priority finds the parameter that was set, whichever it is. With only the
      // port given, port has 50, and the untouched fullscreen must not be below that.
      EXPECT_EQ(50, std::min(fullscreen.getPriority(), port.getPriority())) << c.args[0];
    }
  }
}

// The word after the help argument picks the mode in either case: "all" gives 1, "xml" gives 2,
// another word or none gives 0. Help is also noticed after an accepted setting, but "-helpme" is
// no help argument and leaves -1.
TEST_F(CommandLine, HelpArguments) {
  struct Case { std::vector<const char*> args; int mode; };
  const Case cases[] = {
    {{"-help", "ALL"}, 1}, {{"--HELP", "xml"}, 2}, {{"-h", "other"}, 0}, {{"/?"}, 0},
    {{"-port=1", "-h"}, 0}, {{"-helpme"}, -1},
  };
  for (const Case& c : cases) {
    // The last row expects no call at all, so a 0 left over from the row before would make it
    // fail.
    usageMode = -1;
    std::vector<const char*> args = c.args;
    args.push_back(nullptr);
    const char* const* cursor = args.data();
    conf.processArgs(cursor, recordUsage);
    EXPECT_EQ(c.mode, usageMode) << c.args[0];
  }
}

TEST_F(CommandLine, RemainingArgumentIsBadCmdLineArg) {
  const char* args[] = {"-fullscreen", "x", "-port=1", nullptr};
  try {
    conf.parseCommandLine(args, recordUsage);
    // FAIL marks the test as failed and returns from it, so a call that does not throw cannot pass
    // unnoticed.
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("BadCmdLineArg", e.typeName());
    EXPECT_STREQ("Bad argument 'x'.  Run with -help for usage.", e.str());
  }
  EXPECT_EQ(5900, port.getInt());  // nothing after the refused argument is looked at
  try {
    // Without a usage callback there is no help to offer, so the message drops its hint about
    // -help.
    conf.parseCommandLine(args, nullptr);
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("Bad argument 'x'.", e.str());
  }
}

// A refused secret shows its name only, whether set itself, through an
// alias or in a child set.
TEST_F(CommandLine, ARefusedSecretIsNamedWithoutItsValue) {
  plat::Configuration child{"Child"};
  plat::BinaryParameter key{"Key", "Key", 0, nullptr, &child, false, true};
  conf.addChild(&child, true);
  plat::ParameterAlias oldName("OldKey", &key, &conf);
  plat::StringParameter proxy{"Proxy", "Proxy", "", false, &child};
  // Only a part of this value is secret, from after the first ':' to before the last '@':
  // "ann:a:b@c@proxy" hides "a:b@c", and "ann@proxy" has nothing to hide.
  proxy.setSecretPart(zortest::passwordBeforeAt);
  plat::ParameterAlias oldProxy("Gateway", &proxy, &conf);
  // The message keeps the argument as it was typed, with its dashes, case and alias, and replaces
  // just what follows '='. A secret name without a value still counts as secret but has nothing to
  // hide. "-port=x" is refused too and shown whole.
  struct Case { const char* arg; bool secret; const char* shown; } cases[] = {
    {"-Key=zz12", true, "-Key=<hidden>"},
    {"--key=1", true, "--key=<hidden>"},
    {"KEY=zz", true, "KEY=<hidden>"},
    {"-OldKey=zz", true, "-OldKey=<hidden>"},
    {"-Key", true, "-Key"},
    {"Key", true, "Key"},
    {"oldkey", true, "oldkey"},
    {"-port=x", false, "-port=x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.secret, conf.isSecretArg(c.arg)) << c.arg;
    const char* args[] = {c.arg, nullptr};
    try {
      conf.parseCommandLine(args, nullptr);
      // Unlike FAIL, this records the failure and lets the remaining rows run.
      ADD_FAILURE() << c.arg;
    } catch (const plat::Exception& e) {
      EXPECT_EQ(std::string("Bad argument '") + c.shown + "'.", e.str());
    }
  }
  // A value with a secret part: that part is hidden, whatever spelling or
  // alias gives it.
  struct Refused { const char *arg, *shown; } refused[] = {
    {"-Proxy=ann:zz12@proxy", "-Proxy=ann:<hidden>@proxy"},
    {"gateway=ann:a:b@c@proxy", "gateway=ann:<hidden>@proxy"},
    {"-Proxy=ann@proxy", "-Proxy=ann@proxy"},
  };
  for (const Refused& r : refused) {
    // A value with a secret part does not make the whole argument secret. The exception is taken
    // straight from refuseArgument, so no parsing is involved, and its text carries no help hint.
    EXPECT_FALSE(conf.isSecretArg(r.arg)) << r.arg;
    EXPECT_EQ(std::string("Bad argument '") + r.shown + "'.", conf.refuseArgument(r.arg, false).str());
  }
  // Where the secret part of a value lies, given with the name or after it.
  size_t start = 0, length = 0;
  // The offsets count within the value, not within the argument: in "ann:zz12@proxy" the password
  // starts at 4 and is 4 long. With no user name, ":pw@proxy" gives 1 and 2.
  EXPECT_TRUE(conf.findSecretPart("--proxy=ann:zz12@proxy", "ann:zz12@proxy", start, length));
  EXPECT_EQ(4u, start);
  EXPECT_EQ(4u, length);
  EXPECT_TRUE(conf.findSecretPart("-Gateway", ":pw@proxy", start, length));
  EXPECT_EQ(1u, start);
  EXPECT_EQ(2u, length);
  EXPECT_FALSE(conf.findSecretPart("-Proxy", "proxy:3128", start, length));
  // Key is secret as a whole, which isSecretArg reports, so it has no secret part to locate.
  EXPECT_FALSE(conf.findSecretPart("-Key", "ann:zz12@proxy", start, length));
  EXPECT_FALSE(conf.findSecretPart("-Port", "ann:zz12@proxy", start, length));
  // conf belongs to the fixture and outlives child, so child is taken out while it still exists.
  conf.addChild(&child, false);
}

TEST(Configuration, SetByNameAliasesAndChildren) {
  plat::Configuration conf("Test"), child("Child");
  plat::IntParameter quality("Quality", "", 5, false, &conf, 0, 9);
  plat::BoolParameter colour("FullColor", "", false, false, &conf);
  plat::IntParameter level("ColorLevel", "", 0, false, &conf, 0, 3);
  plat::IntParameter inChild("Deep", "", 0, false, &child);
  conf.addChild(&child, true);
  // Adding a child that is already there must not list it twice.
  conf.addChild(&child, true);
  EXPECT_EQ(1u, conf.getChildren().size());

  // One alias may stand for two parameters, and setting it succeeds as soon as one of them accepts
  // the value.
  plat::ParameterAlias both("FullColor", "ColorLevel");
  conf.addAlias("FullColour", &both);
  EXPECT_TRUE(conf.set("fullcolour", "3", 50));  // Bool refuses 3, the level takes it
  EXPECT_EQ(3, level.getInt());
  // The parameter that refused must not be left with the priority of the failed attempt.
  EXPECT_FALSE(colour.getPriority() == 50);
  // Both targets refuse 7: it is no Bool value, and the level's range ends at 3.
  EXPECT_FALSE(conf.set("FULLCOLOUR", "7", 50));

  // Given its target and the set, this alias is usable at once, without the addAlias call that the
  // one above needs.
  plat::ParameterAlias old("Qual", &quality, &conf);
  EXPECT_TRUE(conf.set("qual", "8", 50));
  EXPECT_EQ(8, quality.getInt());

  // conf has no Deep of its own yet, so the name is looked up in the child set.
  EXPECT_TRUE(conf.set("deep", "4", 50));
  EXPECT_EQ(&inChild, conf.find("DEEP"));
  // An unknown name gives null from find, false from set and an exception from get.
  EXPECT_EQ(nullptr, conf.find("nothing"));
  EXPECT_FALSE(conf.set("nothing", "1", 50));
  try {
    conf.get("nothing");
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("Parameter nothing not found", e.str());
  }
  // An own parameter that refuses does not fall through to the children.
  plat::IntParameter shadow("Deep", "", 0, false, &conf, 0, 1);
  EXPECT_FALSE(conf.set("deep", "4", 50));
  conf.addChild(&child, false);
  EXPECT_TRUE(conf.getChildren().empty());
}

TEST(Configuration, CopyIterateAndCompare) {
  plat::Configuration conf("Test"), child("Child"), grand("Grand");
  plat::IntParameter a("A", "", 1, false, &conf);
  plat::IntParameter b("B", "", 2, false, &conf);
  plat::IntParameter c("C", "", 3, false, &child);
  plat::IntParameter d("D", "", 4, false, &grand);
  conf.addChild(&child, true);
  child.addChild(&grand, true);
  a.setParam("10", 0);

  std::string order;
  plat::Configuration::Iterator it(&conf, true);
  while (plat::ConfigParameter* p = it.next()) order += p->getName();
  // A set's own parameters come before those of its child, and the child's before the
  // grandchild's. Within conf, B comes before A although it was declared later.
  EXPECT_EQ("BACD", order);

  plat::Configuration copy(conf);
  // The copy is flat: it has no children, yet it holds D from the grandchild itself. Values and
  // priorities come along, here 10 and 0 for A.
  EXPECT_TRUE(copy.getChildren().empty());
  EXPECT_EQ("10", std::string(copy.get("a")->getValueStr()));
  EXPECT_EQ(0, copy.get("a")->getPriority());
  EXPECT_NE(nullptr, copy.find("d"));
  EXPECT_TRUE(conf.sameValues(copy));
  copy.set("c", "30", 50);
  EXPECT_FALSE(conf.sameValues(copy));
  // The copy has parameters of its own, so changing its C to 30 leaves the original at 3.
  EXPECT_EQ(3, c.getInt());

  conf.copyValues(copy, true);
  // Copying back reaches C even though it lives in the child set.
  EXPECT_EQ(30, c.getInt());
  EXPECT_TRUE(conf.sameValues(copy));
}

TEST(Configuration, LogValuesOrderAndSecrets) {
  plat::Configuration conf("Test");
  plat::IntParameter pref("Pref", "", 1, false, &conf);
  plat::IntParameter both("Both", "", 1, false, &conf);
  plat::IntParameter policy("Policy", "", 1, false, &conf);
  plat::IntParameter def("Def", "", 1, false, &conf);
  plat::IntParameter hiddenName("_Hidden", "", 1, false, &conf);
  plat::StringParameter pw("Password", "", "", false, &conf, true);
  plat::StringParameter proxy("Proxy", "", "", false, &conf);
  proxy.setSecretPart(zortest::passwordBeforeAt);
  proxy.setParam("ann:hunter2@proxy", 50);
  pref.setParam("2", 50);
  both.setParam("3", 50);
  // Priority 0 marks a policy and 50 a preference. The policy value 4 wins over the preference 3,
  // and the log line says so.
  both.setParam("4", 0);
  policy.setParam("5", 0);
  pw.setParam("hunter2", 50);
  hiddenName.setParam("6", 0);
  LogCapture log("Configuration", true);
  conf.logValues();
  // Policies that override a preference come first, then other policies, preferences and defaults,
  // with the preferences sorted by name. _Hidden was set but is left out, as its name starts with
  // an underscore.
  const std::vector<std::string> expected = {
    "30 Both=4 (Policy overriding preference)",
    "30 Policy=5 (Policy)",
    "30 Password=<hidden> (Preference)",
    "30 Pref=2 (Preference)",
    "30 Proxy=ann:<hidden>@proxy (Preference)",
    "100 Def=1 (Default)",
  };
  EXPECT_EQ(expected, log.lines());
}

TEST(Configuration, UsageListing) {
  plat::Configuration conf("Test");
  plat::IntParameter a("Alpha", "First one", 1, false, &conf);
  // This name has 20 characters, more than the 14 that shorter names are padded to, so it pushes
  // its description right and is not cut.
  plat::IntParameter longName("AVeryLongParameterNa", "Pushed right", 2, false, &conf);
  plat::IntParameter adv("Advanced", "Only with all", 3, true, &conf);
  plat::IntParameter hide("_Secret", "Never listed", 4, false, &conf);
  plat::BinaryParameter bin("Blob", "Binary value", 0, nullptr, &conf);
  plat::StringParameter pw("Pw", "A password", "", false, &conf, true);
  pw.setParam("hunter2", 50);
  plat::StringParameter wrapped("Wrapped",
    "A description long enough that it has to continue on a second line of the listing", "x",
    false, &conf);

  std::string plain = printed(conf, false, true);
  EXPECT_EQ(0u, plain.find("Test Parameters:\n"));
  EXPECT_NE(std::string::npos, plain.find("  Alpha          - First one (default=1)\n"));
  EXPECT_NE(std::string::npos, plain.find("  AVeryLongParameterNa - Pushed right (default=2)\n"));
  // Even an empty default of a secret parameter reads <hidden>, so the listing does not tell
  // whether there is one.
  EXPECT_NE(std::string::npos, plain.find("  Pw             - A password (default=<hidden>)\n"));
  // The first line is 73 characters long and " second" would make it 80, past the limit of 79. The
  // next line starts under the description, at column 19.
  EXPECT_NE(std::string::npos, plain.find(
    "  Wrapped        - A description long enough that it has to continue on a\n"
    "                   second line of the listing (default=x)\n"));
  // The short listing leaves out Advanced and Blob, which the full one below shows; _Secret
  // appears in neither.
  EXPECT_EQ(std::string::npos, plain.find("Advanced"));
  EXPECT_EQ(std::string::npos, plain.find("Blob"));
  EXPECT_EQ(std::string::npos, plain.find("_Secret"));
  EXPECT_EQ(std::string::npos, plain.find("hunter2"));
  EXPECT_LT(plain.find("Alpha"), plain.find("AVery"));  // by bytes "AV" would come first

  std::string all = printed(conf, true, false);
  EXPECT_NE(std::string::npos, all.find("  Advanced       - Only with all\n"));
  EXPECT_NE(std::string::npos, all.find("  Blob           - Binary value\n"));
  EXPECT_EQ(std::string::npos, all.find("_Secret"));
  EXPECT_EQ(std::string::npos, all.find("default"));

  // A note that does not fit goes to its own line under the description.
  plat::IntParameter full("Full", "Exactly fills the line with its description text ....", 12345, false, &conf);
  std::string withNote = printed(conf, false, true);
  // The 19 columns before the description and its 53 characters make 72. The note with its space
  // needs 16 more, which gives 88 and passes 79.
  EXPECT_NE(std::string::npos, withNote.find(
    "  Full           - Exactly fills the line with its description text ....\n"
    "                   (default=12345)\n"));
}

TEST(Configuration, GlobalHasItsTitle) {
  plat::Configuration* g = plat::Configuration::global();
  EXPECT_STREQ("Global", g->getName());
  std::string out = printed(*g, false, false);
  // The global set prints a title of its own, with a small "p", where the set named Test prints
  // "Test Parameters:".
  EXPECT_EQ(0u, out.find("Global parameters:\n"));
}
