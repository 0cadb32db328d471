/*
 * Checks how translatable texts are filled in: loc::format puts a chain of FormatArgs into
 * specifiers such as %D and %2$S, and the size, rate and duration functions choose a unit and a
 * plural form for a number. A specifier that doesn't fit its argument stays in the text with its
 * percent sign doubled and is logged, so a faulty translation still gives readable output. English
 * is expected where no LocaleSetter is in place.
 */
#include "lib1/loc/Format.h"
#include "lib1/loc/unix/LocaleSetter.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>

using zortest::LogCapture;
using loc::FormatArg;

namespace {

  // The result is copied into a std::string before the buffer goes away on return.
  std::string fmt(const char* text, const FormatArg* args) {
    plat::DString out;
    return loc::format(out, text, args).str();
  }

}

TEST(Format, FillsSpecifiers) {
  // An argument points to the one after it, so the chain is built from its end.
  FormatArg b("b"), a("a", &b);
  FormatArg three(3), five(5), minus(-7), ff(255u), big(4000000000u), wide("abcdef");
  // The width counts bytes, and the euro sign takes three: %.2S leaves nothing and %.3S just the
  // sign.
  FormatArg euro("\xe2\x82\xac" "uro");
  struct Case {
    const char* text;
    const FormatArg* args;
    const char* expected;
  } cases[] = {
    {"%D Tage", &three, "3 Tage"},
    {"%1$S, %2$S", &a, "a, b"},
    {"%2$S %1$S", &a, "b a"},
    {"%.3S", &wide, "abc"},
    {"%.2S", &euro, ""},  // never half a character
    {"%.3S", &euro, "\xe2\x82\xac"},
    {"%+D", &five, "+5"},
    {"%+D", &minus, "-7"},
    {"%D", &big, "4000000000"},
    {"%X", &ff, "ff"},
    {"100%%", nullptr, "100%"},
    {"%1$S and %1$S", &b, "b and b"},
    {"plain", nullptr, "plain"},
    {"%S - %%s password required", &wide, "abcdef - %s password required"},
  };
  LogCapture log("Localize");
  for (const Case& c : cases) EXPECT_EQ(c.expected, fmt(c.text, c.args)) << c.text;
  EXPECT_TRUE(log.lines().empty());
}

TEST(Format, BadSpecifiersAreKeptAndLogged) {
  FormatArg b("b"), a("a", &b);
  FormatArg num(5), unum(5u), text("t");
  struct Case {
    const char* text;
    const FormatArg* args;
    const char* expected;
  } cases[] = {
    {"%S", &a, "%%S"},                  // two arguments need numbers
    {"%3$S", &a, "%%3$S"},              // no third argument
    {"%.0S", &text, "%%.0S"},           // a width must be above 0
    {"%D", nullptr, "%%D"},             // no argument at the end of the text
    {"50%", nullptr, "50%%"},           // a lone '%' at the end
    {"%D", &text, "%%D"},
    {"%S", &num, "%%S"},
    {"%X", &num, "%%X"},
    {"%+D", &unum, "%%+D"},
    {"%++D", &num, "%%++D"},
    {"%.2D", &num, "%%.2D"},
    {"%Q %D", &num, "%%Q 5"},           // the rest of the text is still filled
    {"%1$S", nullptr, "%%1$S"},
  };
  for (const Case& c : cases) {
    // A new capture for each text, so that the count below covers this text alone.
    LogCapture log("Localize");
    EXPECT_EQ(c.expected, fmt(c.text, c.args)) << c.text;
    EXPECT_TRUE(log.has(std::string("Bad loc string for args - ") + c.text, 0)) << c.text;
    EXPECT_EQ(1u, log.lines().size()) << c.text;
  }
}

TEST(Format, ArgumentListHelpers) {
  FormatArg c("c"), b("b", &c), a("a", &b);
  // Arguments count from 1; 0 and a number past the end give null.
  EXPECT_EQ(&b, FormatArg::nth(&a, 2));
  EXPECT_EQ(nullptr, FormatArg::nth(&a, 4));
  EXPECT_EQ(nullptr, FormatArg::nth(&a, 0));
  plat::DString out;
  EXPECT_STREQ("y x", loc::format(out, "%2$S %1$S", {"x", "y"}).str());
  // The buffer still holds "y x" at this point, so format replaces old content instead of
  // appending.
  EXPECT_STREQ("7", loc::format(out, "%D", {7}).str());
}

TEST(Format, ByteSizesAndRates) {
  // Units step by 1024 and the rest is cut off, so 2047 is "1 KiB". Sizes go up to TiB: the
  // largest value gives 2^24 - 1 = 16777215. Rates stop at GiB, and their number is held at
  // 2147483647, where the division would give 2^34 - 1.
  const uint64_t tebi = uint64_t(1) << 40;
  struct Case {
    uint64_t value;
    const char* size;
    const char* rate;
  } cases[] = {
    {0, "0 bytes", "0 bytes/s"},
    {1, "1 byte", "1 byte/s"},
    {1023, "1023 bytes", "1023 bytes/s"},
    {1024, "1 KiB", "1 KiB/s"},
    {2047, "1 KiB", "1 KiB/s"},
    {uint64_t(1) << 20, "1 MiB", "1 MiB/s"},
    {tebi - 1, "1023 GiB", "1023 GiB/s"},
    {tebi, "1 TiB", "1024 GiB/s"},
    {UINT64_MAX, "16777215 TiB", "2147483647 GiB/s"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.size, loc::byteSizeText(c.value).str()) << c.value;
    EXPECT_STREQ(c.rate, loc::byteRateText(c.value).str()) << c.value;
  }
}

TEST(Format, Durations) {
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {
    {0, "0 seconds"},       {1, "1 second"},      {119, "119 seconds"},
    {120, "2 minutes"},     {7199, "119 minutes"}, {7200, "2 hours"},
    {9000, "2 hours"},      {172799, "47 hours"}, {172800, "2 days"},
    {-5, "-5 seconds"},     {-1, "-1 seconds"},
  };
  // A larger unit is used from two of it on: 119 stays in seconds and 120 becomes "2 minutes". The
  // rest is cut off, so 9000 seconds, two and a half hours, are "2 hours".
  for (const Case& c : cases) EXPECT_STREQ(c.text, loc::durationText(c.seconds).str()) << c.seconds;
}

TEST(Format, FrenchUsesItsOwnPluralForms) {
  loc::LocaleSetter french("fr");
  EXPECT_STREQ("0 octet", loc::byteSizeText(0).str());
  EXPECT_STREQ("2 octets", loc::byteSizeText(2).str());
  EXPECT_STREQ("1 seconde", loc::durationText(1).str());
  // French uses the singular for 0, where English has "0 seconds".
  EXPECT_STREQ("0 seconde", loc::durationText(0).str());
  EXPECT_STREQ("3 jours", loc::durationText(3 * 86400).str());
  EXPECT_STREQ("5 Mio/s", loc::byteRateText(5u << 20).str());
}

TEST(Format, GermanFallsBackPerKey) {
  loc::LocaleSetter german("de_DE");
  EXPECT_STREQ("1 Sekunde", loc::durationText(1).str());
  EXPECT_STREQ("5 Stunden", loc::durationText(5 * 3600).str());
}
