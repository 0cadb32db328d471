/*
 * Checks the display parameters' ranges, the tidied banner, and the usage and XML listings.
 * ProductTexts swaps in a banner source for one scope, and SmallConfig supplies two parameters of
 * its own, so the listings do not depend on the program's real ones. The usage call ends its
 * process, so its text is gathered from a forked child, while the XML call returns and is captured
 * in place.
 */
#include "lib2/qnutil/ProductInfo.h"

#include "lib1/plat/Configuration.h"
#include "lib2/plat/XmlConfig.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

TEST(ProductInfo, DisplayParametersKeepTheirRanges) {
  EXPECT_EQ(4, int(qnutil::ppmm));
  EXPECT_EQ(100, int(qnutil::textSizeFactor));
  for (int bad : {0, 33}) EXPECT_FALSE(qnutil::ppmm.setInt(bad, 50)) << bad;
  for (int bad : {0, 1001}) EXPECT_FALSE(qnutil::textSizeFactor.setInt(bad, 50)) << bad;
  EXPECT_EQ(4, int(qnutil::ppmm));
  EXPECT_EQ(100, int(qnutil::textSizeFactor));
  EXPECT_TRUE(qnutil::ppmm.setParam("32", 50));
  EXPECT_EQ(32, int(qnutil::ppmm));
  // Takes back the value set with the same 50 above, so that later tests do not inherit a density
  // of 32.
  qnutil::ppmm.unset(50);
}

namespace {

  // Sets the banner source and the given parameters' values for one test.
  struct ProductTexts {
    explicit ProductTexts(const char* bannerSource) {
      // The text goes through "%s" so that a percent sign in it is not read as a conversion.
      qnutil::productInfo.bannerSource = plat::DString(plat::DString::Fmt(), "%s", bannerSource);
      qnutil::setLogBanner();
    }
    ~ProductTexts() {
      qnutil::productInfo.bannerSource.clear();
      qnutil::setLogBanner();
    }
  };

  // A configuration of its own with one plain and one advanced parameter.
  struct SmallConfig {
    // Declared first: members are built in this order and destroyed in reverse, so the
    // configuration exists before the parameters take its address and outlives them.
    plat::Configuration config{"Small"};
    plat::IntParameter plain{"Plain", "A plain one", 7, false, &config};
    plat::BoolParameter advanced{"Advanced", "An advanced one", true, true, &config};
  };

}

TEST(ProductInfo, BannerIsPlainAsciiWrappedAt79Columns) {
  // 60 + 1 + 30 makes 91 columns, over the limit of 79, so the line must break at its only space.
  std::string longLine(60, 'a');
  longLine += " " + std::string(30, 'b');
  ProductTexts texts(("Zor\xc2\xae Viewer \xc2\xae \xc2\xa9 \xe2\x84\xa2\n" + longLine).c_str());
  EXPECT_EQ("Zor(R) Viewer (R) (C) (TM)\n" + std::string(60, 'a') + "\n" + std::string(30, 'b'),
            qnutil::productInfo.banner.str());
}

TEST(ProductInfo, UsageAndXmlEndTheProcessWithStatusOne) {
  ProductTexts texts("Zor Viewer 1.0");
  SmallConfig small;
  EXPECT_EXIT(qnutil::printUsageAndExit(2, &small.config), testing::ExitedWithCode(1), "");

  testing::internal::CaptureStdout();
  qnutil::printParametersXml(&small.config);
  std::string xml = testing::internal::GetCapturedStdout();
  // SmallConfig declares Plain first, so this order can only come from sorting.
  EXPECT_LT(xml.find("Advanced"), xml.find("Plain")) << "sorted by name";
  EXPECT_EQ(xml, plat::XmlConfig::write(&small.config, false).get()) << "exactly as written";

  // Death tests run in a child, so the listing is checked through a pipe.
  for (int kind : {0, 1}) {
    int out[2];
    ASSERT_EQ(0, pipe(out));
    pid_t child = fork();
    if (child == 0) {
      dup2(out[1], 1);
      qnutil::printUsageAndExit(kind, &small.config);
    }
    // The parent's copy of the write end must go, or read() would never report the end of the
    // data. Reading to the end before waitpid() also keeps a child with much output from blocking
    // on a full pipe.
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof(buf))) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << kind;
    EXPECT_EQ(0u, text.find("Zor Viewer 1.0\n\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Plain")) << kind;
    // Kind 1 must list the advanced parameter and kind 0 must leave it out.
    EXPECT_EQ(kind == 1, text.find("Advanced") != std::string::npos) << kind;
  }
}
