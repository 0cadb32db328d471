/*
 * Checks the message texts of the io code: four languages must offer the same keys as English, and
 * arguments must end up in their places.
 */
#include "lib1/io/Messages.h"

#include "lib1/plat/Messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

  TEST(IoMessages, FourCompleteTablesRegisteredOnce) {
    io::registerTranslations();
    // The second call must change nothing.
    io::registerTranslations();
    std::map<std::string, std::set<std::string>> keys;
    std::map<std::string, int> entries;
    for (const plat::MessageTable* t : plat::messageTables())
      for (size_t i = 0; i < t->count; i++)
        if (strncmp(t->messages[i].key, "io_", 3) == 0) {
          keys[t->language].insert(t->messages[i].key);
          // The set drops repeated keys but this counter does not, so a table registered twice
          // would make it larger than the set.
          entries[t->language]++;
        }
    ASSERT_EQ(4u, keys.size());
    for (auto& k : keys) {
      EXPECT_EQ(keys["en"], k.second) << k.first;
      EXPECT_EQ(static_cast<int>(k.second.size()), entries[k.first]) << k.first;
    }
  }

  TEST(IoMessages, ArgumentsAndEscapes) {
    // The percent sign belongs to the text and must not be taken for the start of a placeholder.
    EXPECT_STREQ("Invalid endpoint: incorrect % escape",
                 io::messageText("io_error_endpoint_badescape").get());
    EXPECT_STREQ("Unable to connect via proxy:1080: refused",
                 plat::formatStrings(PLAT_RAW_TEXT("io_error_proxy_general"),
                                     {"proxy:1080", "refused"}).get());
    EXPECT_STREQ("SOCKS5 proxy p", plat::formatStrings(PLAT_RAW_TEXT("io_socks5_connection_type"),
                                                       {"p"}).get());
  }

}
