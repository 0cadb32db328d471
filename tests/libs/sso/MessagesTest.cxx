/*
 * Registers the single sign-on texts twice and checks that each of four languages still holds
 * seven keys, then samples an English and a French text by key.
 */
#include "libs/sso/Messages.h"

#include "tests/support/MessageTables.h"

#include <gtest/gtest.h>

TEST(SsoMessages, SevenKeysInFourLanguagesOnce) {
  sso::initMessages();
  sso::initMessages();
  std::map<std::string, size_t> expected{{"de", 7}, {"en", 7}, {"es", 7}, {"fr", 7}};
  EXPECT_EQ(expected, zortest::registeredTexts("sso_"));
  EXPECT_EQ("Single-sign-on is not set up correctly",
            zortest::registeredText("en", "sso_event_err_notconfigured_title"));
  EXPECT_EQ("Compte non valide pour la connexion",
            zortest::registeredText("fr", "sso_auth_login_denied"));
}
