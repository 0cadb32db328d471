/*
 * Registers the crypto translations and searches all message tables for them, expecting one table
 * per language and the right key generation texts.
 */
#include "lib2/crypto/Messages.h"

#include "lib1/plat/Messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

TEST(CryptoMessages, FourTablesWithTheGenerationReport) {
  crypto::registerTranslations();
  // The second call must add nothing, or the table counts below would be 2.
  crypto::registerTranslations();
  std::map<std::string, std::string> started, done;
  std::map<std::string, int> tables;
  for (const plat::MessageTable* t : plat::messageTables())
    for (size_t i = 0; i < t->count; i++) {
      const plat::Message& m = t->messages[i];
      // Other modules may have registered tables too, so keys without the crypto prefix are
      // skipped.
      if (strncmp(m.key, "crypto_", 7) != 0) continue;
      // Counting only at the first message adds one per table, however many messages it holds.
      if (i == 0) tables[t->language]++;
      if (strcmp(m.key, "crypto_rsastore_generatingkey") == 0) started[t->language] = m.text;
      if (strcmp(m.key, "crypto_rsastore_generatingkeydone") == 0) done[t->language] = m.text;
    }
  EXPECT_EQ((std::map<std::string, int>{{"de", 1}, {"en", 1}, {"es", 1}, {"fr", 1}}), tables);
  EXPECT_EQ("Generating private key...", started["en"]);
  EXPECT_EQ("Privater Schlüssel wird generiert...", started["de"]);
  EXPECT_EQ("Generando clave privada...", started["es"]);
  EXPECT_EQ("Génération de la clé privée...", started["fr"]);
  EXPECT_EQ((std::map<std::string, std::string>{
              {"de", "fertig"}, {"en", "done"}, {"es", "Terminado"}, {"fr", "terminé"}}),
            done);
}
