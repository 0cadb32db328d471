/*
 * Feeds command-line words to the feature that loads connection files and checks which words it
 * takes, where it leaves the cursor and what ends up in the options.
 */
#include "libs/cmisc/CFeatureFileOptions.h"

#include "libs/vwr/CConnOptions.h"
#include "libs/vwr/CFeatureMgr.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

  std::string host(const vwr::CConnOptions& options) {
    return options.host.get() ? options.host.get() : "<none>";
  }

}

TEST(ConnectionFileArgs, ConfigWordAndPathWordsLoadFiles) {
  zortest::ScratchDir dir;
  dir.write("a.zor", "Host=alpha\nPort=5902\n");
  dir.write("b.zor", "Host=beta\n");
  vwr::CConnOptions options(nullptr);
  vwr::CFeatureMgr mgr;
  cmisc::CFeatureFileOptions* feature = new cmisc::CFeatureFileOptions(&mgr);
  mgr.enableAll(true);
  feature->registerParameters(options);

  std::string a = dir.at("a.zor"), b = dir.at("b.zor");
  const char* args[] = {"-CONFIG", a.c_str(), b.c_str(), "host/x", "-config", nullptr};
  const char* const* cursor = args;
  ASSERT_TRUE(feature->handleArg(cursor));
  // The cursor rests on the last word consumed, here the file after -CONFIG; the caller steps past
  // it.
  EXPECT_EQ(args + 1, cursor);
  // Port 5902 shows up as display 2, that is 5902 - 5900.
  EXPECT_EQ("alpha:2", host(options));
  cursor++;
  ASSERT_TRUE(feature->handleArg(cursor));
  EXPECT_EQ(args + 2, cursor);
  EXPECT_EQ("beta", host(options));
  cursor++;
  EXPECT_FALSE(feature->handleArg(cursor));
  cursor++;
  // The final -config is followed by the terminating null, so there is no file to load and the
  // word is refused.
  EXPECT_FALSE(feature->handleArg(cursor));

  std::ostringstream usage;
  feature->printOptionUsage(usage, false);
  EXPECT_EQ("  -config FILE     Load parameters from FILE.\n", usage.str());
}
