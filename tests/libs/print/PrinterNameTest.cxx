/*
 * Checks the suggested printer name: a slash in either part becomes a dash, and the joining words
 * follow the locale that a LocaleSetter puts in place before the call.
 */
#include "libs/print/PrinterName.h"

#include "lib1/loc/unix/LocaleSetter.h"

#include <gtest/gtest.h>

#include <string>

TEST(PrinterName, PrinterAndHostJoinedWithSlashesMadeDashes) {
  loc::LocaleSetter english("en");
  EXPECT_EQ("Office-2 via Zor from ws", std::string(print::getSuggestedPrinterName("Office/2", "ws")));
  EXPECT_EQ("P via Zor from a-b", std::string(print::getSuggestedPrinterName("P", "a/b")));
}

TEST(PrinterName, FollowsTheLanguage) {
  loc::LocaleSetter german("de");
  EXPECT_EQ("Office über Zor von ws", std::string(print::getSuggestedPrinterName("Office", "ws")));
}
