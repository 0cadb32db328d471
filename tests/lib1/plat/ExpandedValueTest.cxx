#include "lib1/plat/ExpandedValue.h"

#include "lib1/plat/ConfigParameter.h"
#include "lib1/plat/Configuration.h"
#include "lib1/plat/Exception.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

  // A value naming an unset variable gives way to the built-in value, with
  // the reason handed back or logged (once); a built-in value that fails
  // as well throws.
  TEST(ExpandedValue, AnUnsetVariableGivesWayToTheBuiltInValue) {
    plat::Configuration conf{"Working"};
    plat::StringParameter place{"Place", "where", "$ZOR_EXPAND_SET/in", false, &conf};
    setenv("ZOR_EXPAND_SET", "/set", 1);
    unsetenv("ZOR_EXPAND_UNSET");
    zortest::LogCapture log("ConfigParameter");

    std::string problem;
    EXPECT_STREQ("/set/in", plat::expandedValue(place, &problem).str());
    EXPECT_EQ("", problem);

    place.setParam("$ZOR_EXPAND_UNSET/x", plat::PreferencePriority);
    EXPECT_STREQ("/set/in", plat::expandedValue(place, &problem).str());
    EXPECT_EQ("Place \"$ZOR_EXPAND_UNSET/x\" not used: unknown environment variable: ZOR_EXPAND_UNSET",
              problem);
    EXPECT_EQ(0, log.count("not used"));
    EXPECT_STREQ("/set/in", plat::expandedValue(place).str());
    EXPECT_EQ(1, log.count(problem));
    // Used again, the same problem is not logged again; another one is.
    EXPECT_STREQ("/set/in", plat::expandedValue(place).str());
    EXPECT_EQ(1, log.count(problem));
    place.setParam("$ZOR_EXPAND_UNSET/y", plat::PreferencePriority);
    EXPECT_STREQ("/set/in", plat::expandedValue(place).str());
    EXPECT_EQ(2, log.count("not used"));

    place.setParam("$ZOR_EXPAND_UNSET", plat::DefaultPriority);
    EXPECT_THROW(plat::expandedValue(place), plat::Exception);
    unsetenv("ZOR_EXPAND_SET");
  }

}
