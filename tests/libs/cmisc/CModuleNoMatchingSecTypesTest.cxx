/*
 * Checks that the module puts its own message in place of the protocol text for two error types,
 * matched by their full names, and leaves others alone.
 */
#include "libs/cmisc/CModuleNoMatchingSecTypes.h"

#include "libs/cmisc/Messages.h"
#include "libs/rfb/ConnClose.h"
#include "libs/vwr/CSession.h"

#include <gtest/gtest.h>
#include <string>

TEST(CModuleNoMatchingSecTypes, OnlyTheTwoNoMatchTypesAreReplaced) {
  cmisc::registerTranslations();
  vwr::CSession session(nullptr, nullptr, nullptr);
  cmisc::CModuleNoMatchingSecTypes module(&session);
  struct Case {
    const char* type;
    bool replaced;
  } cases[] = {{"NoMatchingSecTypes", true}, {"NoMatchingCipherSuites", true},
               {"NoMatchingSecTypesX", false}, {"AuthFailure", false}};
  for (const Case& c : cases) {
    // Starts as a copy of the error, so an untouched result still holds the protocol text.
    rfb::ConnClose out("protocol text", c.type, 1, "protocol text");
    EXPECT_EQ(module.translateError(rfb::ConnClose("protocol text", c.type, 1), out), c.replaced)
      << c.type;
    std::string text = out.text.get();
    EXPECT_EQ(text.find("no security type") != std::string::npos, c.replaced) << c.type;
    EXPECT_EQ(text, out.message) << c.type;
  }
  rfb::ConnClose out;
  // The type name alone is not enough: a plain Exception carrying it is turned down.
  EXPECT_FALSE(module.translateError(plat::Exception("other", "NoMatchingSecTypes"), out));
}
