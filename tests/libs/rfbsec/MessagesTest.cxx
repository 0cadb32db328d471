/*
 * Registers the product's message texts twice and checks that each of four languages still holds
 * five keys, then samples one English and one German text to show that keys and languages are
 * paired rightly.
 */
#include "libs/rfbsec/Messages.h"

#include "tests/support/MessageTables.h"

#include <gtest/gtest.h>

TEST(RfbsecMessages, FiveKeysInFourLanguagesOnce) {
  rfbsec::initMessages();
  rfbsec::initMessages();
  std::map<std::string, size_t> expected{{"de", 5}, {"en", 5}, {"es", 5}, {"fr", 5}};
  EXPECT_EQ(expected, zortest::registeredTexts("rfbsec_"));
  EXPECT_EQ("Ticket to use to authenticate to Zor Server",
            zortest::registeredText("en", "rfbsec_param_csecurityticket"));
  EXPECT_EQ("Öffentlicher Schlüssel der ticketausgebenden Autorität.",
            zortest::registeredText("de", "rfbsec_param_ssecurityticket"));
}
