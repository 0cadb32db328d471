/*
 * Checks the CUPS wrapper against a private print server: printing, destinations, page sizes from
 * a PPD and the mapping of media names to paper codes. Errors arrive as exceptions, which
 * failure() turns into text for comparison. The CupsMissing tests work as a pair, the second
 * running the first in a process where the library is hidden.
 */
#include "libs/print/CupsApi.h"

#include "tests/support/Cupsd.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

  class CupsApi : public ::testing::Test {
  protected:
    CupsApi() {
      cupsd.addQueue("Office");
      cupsd.setUserOption("Office", "media=Letter");
      doc.write("doc.ps", "%!PS\nshowpage\n");
    }
    zortest::Cupsd cupsd;
    zortest::ScratchDir doc;
  };

  // Gives the text of the exception, or an empty string if printPS() returned normally, which no
  // expected message matches.
  std::string failure(const char* dest) {
    try {
      cups::printPS(dest, "/nonexistent", "My title", false);
    } catch (cups::PrintFailed& e) {
      return e.str();
    }
    return "";
  }

}

TEST_F(CupsApi, PrintsWithTheQueuesOptionsAndFitOnlyWhenAsked) {
  ASSERT_TRUE(cups::isAvailable());
  cups::printPS("Office", doc.at("doc.ps").c_str(), "Fitted", true);
  cups::printPS("Office", doc.at("doc.ps").c_str(), "Plain", false);
  std::vector<std::string> jobs = cupsd.waitForJobs(2);
  ASSERT_EQ(2u, jobs.size());
  EXPECT_EQ(0u, jobs[0].find("Fitted|"));
  // The spaces on both sides make sure fitplot stands as an option of its own and is not part of
  // another word.
  EXPECT_NE(std::string::npos, jobs[0].find(" fitplot ")) << jobs[0];
  EXPECT_NE(std::string::npos, jobs[0].find("media=Letter"));
  EXPECT_NE(std::string::npos, jobs[0].find("|application/postscript"));
  EXPECT_EQ(0u, jobs[1].find("Plain|"));
  EXPECT_EQ(std::string::npos, jobs[1].find("fitplot"));
  EXPECT_NE(std::string::npos, jobs[1].find("media=Letter"));
  EXPECT_EQ("%!PS\nshowpage\n", zortest::ScratchDir::read(cupsd.output("Office")));
}

TEST_F(CupsApi, FailuresNameTitleAndPrinter) {
  EXPECT_EQ("Failed to print 'My title' to unknown printer 'Nowhere'", failure("Nowhere"));
  // The queue is still known but takes no jobs, which leads to a different message from that for
  // an unknown printer: it ends with a reason, and the last check requires that reason not to be
  // empty.
  cupsd.accept("Office", false);
  std::string text = failure("Office");
  EXPECT_EQ(0u, text.find("Failed to print 'My title' to printer 'Office': ")) << text;
  EXPECT_GT(text.size(), strlen("Failed to print 'My title' to printer 'Office': "));
}

TEST_F(CupsApi, DestinationsAndPpdSizes) {
  cupsd.addQueue("Second", false);
  cups::Dests dests;
  EXPECT_EQ(2, dests.count());
  EXPECT_STREQ("Office", dests.defaultName());
  EXPECT_STREQ("Letter", cups::Dests::option(dests.find("Office"), "media"));
  cups::PpdFile ppd("Office");
  std::string copy = ppd.path();
  // Sizes are in points, so A4 is 595 x 842. A size the PPD lacks gives 0 rather than an
  // exception, whereas an unknown printer throws.
  EXPECT_FLOAT_EQ(595, ppd.pageWidth("A4"));
  EXPECT_FLOAT_EQ(842, ppd.pageLength("A4"));
  EXPECT_FLOAT_EQ(0, ppd.pageWidth("Tabloid"));
  EXPECT_THROW(cups::PpdFile("Nowhere"), cups::PrintFailed);
  {
    // The PPD is a temporary copy that lives as long as its object. The path is kept outside the
    // block so that the file's removal can be checked afterwards.
    cups::PpdFile again("Office");
    copy = again.path();
    EXPECT_NE("<missing>", zortest::ScratchDir::read(copy));
  }
  EXPECT_EQ("<missing>", zortest::ScratchDir::read(copy));
}

TEST(CupsMedia, NamesToPaperCodes) {
  // Case does not matter, and a suffix after a dot is ignored, so A4.Transverse is 9 like A4. The
  // long name iso_a4_210x297mm has its own code 10, while both names for Letter share 1. Unknown
  // names and null give -1.
  struct Case {
    const char* media;
    int code;
  } cases[] = {
    {"A4", 9}, {"a4", 9}, {"A4.Transverse", 9}, {"iso_a4_210x297mm", 10}, {"Letter", 1},
    {"na_letter_8.5x11in", 1}, {"Ledger", 4}, {"EnvPRC9", 30}, {"iso_b4_250x353mm", 42},
    {"B5", 13}, {"Unknown", -1}, {nullptr, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.code, cups::paperCodeForMedia(c.media)) << (c.media ? c.media : "null");
}

TEST(CupsMissing, NoLibraryMeansNoPrinting) {
  if (!zortest::Cupsd::cupsHidden()) GTEST_SKIP() << "runs inside WithoutTheLibrary";
  EXPECT_FALSE(cups::isAvailable());
  try {
    cups::Dests dests;
    ADD_FAILURE() << "no exception";
  } catch (plat::Exception& e) {
    EXPECT_STREQ("Function cupsGetDests not found in cups[2] library", e.str());
    EXPECT_STREQ("DynamicFnLoadFailed", e.typeName());
  }
  // This must be the first attempt in the process, since only the first one throws.
  EXPECT_THROW(cups::installPasswordCallback(), plat::Exception);
  // A failed first attempt is not repeated.
  EXPECT_NO_THROW(cups::installPasswordCallback());
}

TEST(CupsMissing, WithoutTheLibrary) {
  // A new process is needed because the library has to be hidden before anything tries to load it.
  int status = zortest::Cupsd::runWithoutCups("CupsMissing.NoLibraryMeansNoPrinting");
  if (status < 0) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(0, status);
}
